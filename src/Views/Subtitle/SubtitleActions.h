#pragma once

#include "Views/Subtitle/SubtitlePanelEnvironment.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class CopyFeedbackCapsule;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class PlayerPopover;

// The toolbar at the head of the subtitle panel: the single-segment and
// overlay-visibility toggles and, in the wide form, the export menu (write a
// file, copy the texts, copy with speakers) while there are cues; the more
// menu (in the compact form with the export entries first) with import,
// reload, the overlay style pop-over (while there are cues) and the document
// information pop-over (while a document is loaded). Without cues it offers to
// recognise (again); while a recognition runs, a capsule with its step instead.
// Shows nothing while no video is open; whether it is on screen at all is up to
// the layout that places it. Copying puts plain text on the clipboard and
// confirms it in a small capsule for 1.5 seconds.
class SubtitleActions : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFeedbackMs = 1500;
    // The style pop-over's outer width, padding included.
    static constexpr int kStylePopoverWidth = 260;
    static constexpr int kStylePopoverPadding = 12;

    // The pop-overs the more menu opens.
    enum class ActionPopover { style, info };

    SubtitleActions(SubtitlePanelEnvironment environment, bool compact, QWidget *parent = nullptr);

    AppButton *onlySegmentToggle() const { return m_onlySegment; }
    AppButton *visibilityToggle() const { return m_visibility; }
    AppButton *exportButton() const { return m_export; }
    AppButton *moreButton() const { return m_more; }
    // Recognise / recognise again while there are no cues; null without a way to start one.
    AppButton *recognizeButton() const { return m_recognize; }
    // The running recognition's step; shows its log when clicked.
    AppButton *progressCapsule() const { return m_progress; }
    QMenu *moreMenu() const { return m_moreMenu; }
    QAction *importAction() const { return m_import; }
    QAction *reloadAction() const { return m_reload; }
    QAction *styleAction() const { return m_style; }
    QAction *infoAction() const { return m_info; }
    std::optional<ActionPopover> activePopover() const { return m_activePopover; }
    // The open pop-over's content (a SubtitleControlPanel or a SubtitleInfoPopover).
    QWidget *popoverContent() const;
    // Opens a pop-over under the more button, replacing one that is open.
    void openPopover(ActionPopover which);
    CopyFeedbackCapsule *feedbackCapsule() const { return m_feedback; }

    void copyToClipboard(bool withSpeaker);

    // The wide form asks for room for the capsule's step text but can do with
    // the spinner alone: the panel beside the player has a set width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Room the capsule's step text takes beyond the spinner, while it is shown.
    int progressTextExtra() const;
    // Shows the step text when the toolbar has room for it.
    void fitProgressText();
    void retranslate();
    void refresh();
    void refreshRecognition(bool hasVideo, bool cues);
    void fillExportMenu(QMenu *menu);
    void rebuildMoreMenu();
    void showFeedback(const QString &message);
    bool hasSubtitles() const;

    SubtitlePanelEnvironment m_env;
    bool m_compact = false;
    // The step text the capsule shows when it has room (empty: spinner only).
    QString m_progressText;
    AppButton *m_onlySegment = nullptr;
    AppButton *m_visibility = nullptr;
    AppButton *m_export = nullptr;
    AppButton *m_more = nullptr;
    AppButton *m_recognize = nullptr;
    AppButton *m_progress = nullptr;
    QMenu *m_exportMenu = nullptr;
    QMenu *m_moreMenu = nullptr;
    QAction *m_copySpeaker = nullptr;
    QAction *m_import = nullptr;
    QAction *m_manual = nullptr;
    QAction *m_reload = nullptr;
    QAction *m_style = nullptr;
    QAction *m_info = nullptr;
    QPointer<PlayerPopover> m_popover;
    QPointer<QWidget> m_popoverContent;
    std::optional<ActionPopover> m_activePopover;
    CopyFeedbackCapsule *m_feedback = nullptr;
};
