#pragma once

#include "Stores/Segment/SegmentListModel.h"
#include "Views/SegmentList/SegmentListEnvironment.h"

#include <QPointer>
#include <QWidget>

class InlineRenameField;
class QMenu;
class SegmentListDelegate;
class SegmentRowButton;

// The live controls of one segment row, laid over the row the pointer is on
// (or the one being renamed), in the places the list paints them: the rename
// field, the discard or restore button, the video and audio export buttons,
// the group button, the export choice and the time buttons. A click on free
// space of the row plays from the segment's start; a secondary click opens
// the row's menu.
class SegmentRowOverlay : public QWidget
{
    Q_OBJECT

public:
    SegmentRowOverlay(SegmentListEnvironment environment, const SegmentListDelegate *delegate,
                      QWidget *parent = nullptr);

    void showItem(const SegmentListModel::Item &item, const QRect &rect, bool compact, bool rowHovered);
    int segmentId() const { return m_item.segment.id; }

    InlineRenameField *nameField() const { return m_name; }
    SegmentRowButton *startButton() const { return m_start; }
    SegmentRowButton *endButton() const { return m_end; }
    SegmentRowButton *discardButton() const { return m_discard; }
    SegmentRowButton *exportVideoButton() const { return m_exportVideo; }
    SegmentRowButton *exportAudioButton() const { return m_exportAudio; }
    SegmentRowButton *exportMenuButton() const { return m_spec; }

    // The row's menu, built for the current segment (the caller shows it).
    QMenu *makeRowMenu();
    void openRowMenu(const QPoint &globalPos);
    void openGroupPicker();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void syncRename();
    void openExportMenu();
    void addExportChoices(QMenu *menu);

    SegmentListEnvironment m_env;
    const SegmentListDelegate *m_delegate;
    SegmentListModel::Item m_item;
    InlineRenameField *m_name;
    SegmentRowButton *m_restore;
    SegmentRowButton *m_discard;
    SegmentRowButton *m_exportVideo;
    SegmentRowButton *m_exportAudio;
    SegmentRowButton *m_group;
    SegmentRowButton *m_spec;
    SegmentRowButton *m_start;
    SegmentRowButton *m_end;
    QPointer<QWidget> m_picker;
};
