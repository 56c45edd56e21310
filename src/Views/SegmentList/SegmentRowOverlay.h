#pragma once

#include "Stores/SegmentListModel.h"
#include "Views/SegmentList/SegmentListEnvironment.h"

#include <QPointer>
#include <QWidget>

class InlineRenameField;
class QToolButton;
class SegmentGroupPicker;

// The live controls of one segment row, laid over the row the pointer is on
// (or the one being renamed): the rename field, the start and end time
// buttons, the export buttons, the export menu and the row menu. A click on
// the row itself plays from the segment's start.
class SegmentRowOverlay : public QWidget
{
    Q_OBJECT

public:
    SegmentRowOverlay(SegmentListEnvironment environment, QWidget *parent = nullptr);

    void showItem(const SegmentListModel::Item &item, const QRect &rect, bool compact);
    int segmentId() const { return m_item.segment.id; }

    InlineRenameField *nameField() const { return m_name; }
    QToolButton *startButton() const { return m_start; }
    QToolButton *endButton() const { return m_end; }
    QToolButton *exportVideoButton() const { return m_exportVideo; }
    QToolButton *exportAudioButton() const { return m_exportAudio; }
    QToolButton *exportMenuButton() const { return m_exportMenu; }
    QToolButton *moreButton() const { return m_more; }
    QToolButton *groupButton() const { return m_group; }

    // The row menu (also the context menu of the row).
    void openRowMenu(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void syncRename();
    void openExportMenu();
    void openGroupPicker();

    SegmentListEnvironment m_env;
    SegmentListModel::Item m_item;
    InlineRenameField *m_name;
    QToolButton *m_group;
    QToolButton *m_start;
    QToolButton *m_end;
    QToolButton *m_exportVideo;
    QToolButton *m_exportAudio;
    QToolButton *m_exportMenu;
    QToolButton *m_more;
    QPointer<QWidget> m_picker;
};
