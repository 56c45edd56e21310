#pragma once

#include "Views/Subtitle/SubtitlePanelEnvironment.h"

#include <QWidget>

class AppButton;
class CopyFeedbackCapsule;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;

// The toolbar at the head of the subtitle panel: the single-segment and
// overlay-visibility toggles and, in the wide form, the export menu (write a
// file, copy the texts, copy with speakers) while there are cues; the more
// menu (in the compact form with the export entries first) with import and
// reload. Shows nothing while no video is open. Copying puts plain text on
// the clipboard and confirms it in a small capsule for 1.5 seconds.
class SubtitleActions : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFeedbackMs = 1500;

    SubtitleActions(SubtitlePanelEnvironment environment, bool compact, QWidget *parent = nullptr);

    AppButton *onlySegmentToggle() const { return m_onlySegment; }
    AppButton *visibilityToggle() const { return m_visibility; }
    AppButton *exportButton() const { return m_export; }
    AppButton *moreButton() const { return m_more; }
    QMenu *exportMenu() const { return m_exportMenu; }
    QMenu *moreMenu() const { return m_moreMenu; }
    QAction *copyWithSpeakerAction() const { return m_copySpeaker; }
    QAction *importAction() const { return m_import; }
    QAction *reloadAction() const { return m_reload; }
    CopyFeedbackCapsule *feedbackCapsule() const { return m_feedback; }

    void copyToClipboard(bool withSpeaker);

private:
    void refresh();
    void fillExportMenu(QMenu *menu);
    void rebuildMoreMenu();
    void showFeedback(const QString &message);
    bool hasSubtitles() const;

    SubtitlePanelEnvironment m_env;
    bool m_compact = false;
    AppButton *m_onlySegment = nullptr;
    AppButton *m_visibility = nullptr;
    AppButton *m_export = nullptr;
    AppButton *m_more = nullptr;
    QMenu *m_exportMenu = nullptr;
    QMenu *m_moreMenu = nullptr;
    QAction *m_copySpeaker = nullptr;
    QAction *m_import = nullptr;
    QAction *m_reload = nullptr;
    CopyFeedbackCapsule *m_feedback = nullptr;
};
