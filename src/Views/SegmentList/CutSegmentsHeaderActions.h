#pragma once

#include "Views/SegmentList/SegmentListEnvironment.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class AppButton;
class QAction;
class QToolButton;

// The commands at the trailing end of the segment list's header: optionally
// the cut-point badge, the button that exports every kept segment, and the
// "…" menu (the whole video's audio; clearing all cut points after a
// question). Wherever the header is drawn these come from here, so the
// portrait section and the list's own header offer the same commands.
class CutSegmentsHeaderActions : public QWidget
{
    Q_OBJECT

public:
    CutSegmentsHeaderActions(SegmentListEnvironment environment, bool showsCutPointBadge, QWidget *parent = nullptr);

    AppButton *batchButton() const { return m_batch; }
    QToolButton *moreButton() const { return m_more; }
    QAction *extractAudioAction() const { return m_extractAudio; }
    QAction *clearAllAction() const { return m_clearAll; }
    // The clear-all question while it is open, or null.
    QMessageBox *clearAllDialog() const { return m_clearDialog; }

    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showClearAllDialog();

    SegmentListEnvironment m_env;
    AppButton *m_batch = nullptr;
    QToolButton *m_more = nullptr;
    QAction *m_extractAudio = nullptr;
    QAction *m_clearAll = nullptr;
    QPointer<QMessageBox> m_clearDialog;
};
