#pragma once

#include "Views/SegmentList/SegmentListEnvironment.h"

#include <QWidget>

class CutSegmentsAvailableStats;
class CutSegmentsCutPointBadge;
class CutSegmentsHeaderActions;
class QBoxLayout;

// What sits right of the segment section's title in the portrait panel: the
// kept-time statistics, the cut-point badge, room, then the list's commands
// (export all, the "…" menu). The list in that section shows no header of its
// own, so this is where the whole run is exported from.
//
// The portrait panel is narrow at the window's smallest: where one line does
// not hold every piece whole, the commands keep the first line and the
// statistics and the badge go to a second one, as in the list's compact header.
class SegmentSectionTrailing : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentSectionTrailing(SegmentListEnvironment environment, QWidget *parent = nullptr);

    CutSegmentsAvailableStats *stats() const { return m_stats; }
    CutSegmentsHeaderActions *actions() const { return m_actions; }
    bool isCompact() const { return m_compact; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    // The width one line needs, and the least the two lines need.
    int oneLineWidth() const;
    int twoLineWidth() const;
    void fitWidth();
    void arrange();

    SegmentListEnvironment m_env;
    CutSegmentsAvailableStats *m_stats = nullptr;
    CutSegmentsCutPointBadge *m_badge = nullptr;
    CutSegmentsHeaderActions *m_actions = nullptr;
    QBoxLayout *m_first = nullptr;
    QBoxLayout *m_second = nullptr;
    bool m_compact = false;
};
