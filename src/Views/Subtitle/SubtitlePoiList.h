#pragma once

#include "Views/Subtitle/SubtitlePanelEnvironment.h"

#include <QList>
#include <QWidget>

class Badge;
class CollapsibleSectionTitle;
class QScrollArea;
class QVBoxLayout;
class StatusView;
class SubtitlePoiRow;

// The cues marked as points of interest, one row per mark in the order of the
// marks: a click on a row jumps to its cue, its button removes the mark.
//
// With its header (the landscape side card) the list carries a foldable title
// with the number of marks; folding goes through the landscape panel store
// and leaves the header with its count. With no marks it shows nothing and
// takes no room. Without its header (the body of the portrait section) an
// empty list explains itself instead.
class SubtitlePoiList : public QWidget
{
    Q_OBJECT

public:
    SubtitlePoiList(SubtitlePanelEnvironment environment, bool showsHeader = true, QWidget *parent = nullptr);

    bool showsHeader() const { return m_showsHeader; }
    QWidget *header() const { return m_header; }
    CollapsibleSectionTitle *title() const { return m_title; }
    Badge *countBadge() const { return m_badge; }
    QScrollArea *listArea() const { return m_scroll; }
    StatusView *emptyState() const { return m_empty; }
    QList<SubtitlePoiRow *> rows() const { return m_rows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void rebuildRows();
    void refresh();

    SubtitlePanelEnvironment m_env;
    bool m_showsHeader;
    QWidget *m_header = nullptr;
    CollapsibleSectionTitle *m_title = nullptr;
    Badge *m_badge = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    StatusView *m_empty = nullptr;
    QList<SubtitlePoiRow *> m_rows;
};
