#pragma once

#include "Models/Config/SettingsPage.h"

#include "Views/App/EditorLayout.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppDependencies;
class DialogLayerStack;
class CurrentSubtitleSource;
class HeaderToolbar;
class PlayerStage;
class PlayheadReactions;
class PlayerView;
class ProjectLoadErrorAlert;
class VideoLoadFailureAlert;
class MissingHistoryFileAlert;
class ProjectSaveErrorBanner;
class QStackedLayout;
class StatusView;
class TimelineView;
class ToastView;
class VideoInfoTooltip;
class WaveformView;
class WelcomeView;

// The main window's content once the start-up check is ready, top to bottom:
// the header toolbar, the project save-error banner (while a save failed), a
// divider line, then the welcome screen while no video is open, otherwise the
// video page — the player stage with the waveform strip over its bottom edge
// (while the store shows it), the timeline with its control rows (transport
// among them) under it, and the side panels in the editor's landscape or
// portrait arrangement. The page is made in one place (makeVideoPage). The
// toast floats above everything; an alert tells when the project of a video
// just opened could not be read. The player area shows why a video could not
// be opened. The lists beside the player (segments, subtitles, points of
// interest), the quick-cut panel and the subtitle overlay's source are slots
// that later parts fill; while one is empty the player area keeps its room.
// The first-run guides of the timeline and the waveform strip hang off their
// areas; the page tells the guidance store when the strip is on screen.
class ReadyRootView : public QWidget
{
    Q_OBJECT

public:
    // Opens an auxiliary window by id (the guidance cards' tutorial button).
    using WindowOpener = std::function<void(const QString &windowId)>;

    explicit ReadyRootView(AppDependencies &dependencies, QWidget *parent = nullptr, WindowOpener openWindow = {});

    HeaderToolbar *header() const { return m_header; }
    // The page shown while a video is open.
    QWidget *videoPage() const { return m_videoPage; }
    PlayerView *playerView() const { return m_player; }
    ProjectSaveErrorBanner *saveErrorBanner() const { return m_saveErrorBanner; }
    ToastView *toastView() const { return m_toast; }
    // The dialogs drawn inside the window, above everything else.
    DialogLayerStack *dialogLayers() const { return m_dialogLayers; }
    // The notice over the player while the open video could not be loaded.
    StatusView *videoErrorView() const { return m_videoError; }
    // The alert shown now for a project that failed to load; null when none.
    ProjectLoadErrorAlert *projectLoadAlert() const;
    VideoLoadFailureAlert *videoLoadFailureAlert() const;
    // The question about a recent video whose file is gone, while it is asked.
    MissingHistoryFileAlert *missingHistoryFileAlert() const;
    WaveformView *waveformView() const { return m_waveform; }
    TimelineView *timelineView() const { return m_timeline; }
    bool showsWelcome() const;
    EditorLayout *editorLayout() const { return m_editor; }
    PlayerStage *playerStage() const { return m_stage; }
    // What follows the playhead on the video page, in one fixed order.
    PlayheadReactions *playheadReactions() const { return m_playheadReactions; }

    // Opens the settings window at `page` (for example the user presets from a
    // segment's export menu); none when this view cannot open windows.
    std::function<void()> settingsPageOpener(SettingsPage page) const;

    // Slots of the video page (see EditorLayout and PlayerStage).
    void setSidePanel(SidePanel panel, SidePanelContent content);
    void setSidePanelShown(SidePanel panel, bool shown);
    void setQuickCutPanel(QWidget *panel);
    void setSubtitleSource(CurrentSubtitleSource *source);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void followWaveVisibility();
    void attachGuides();
    void reportWaveformAnchor();
    void followVideoError();
    void followProjectLoadError();
    void followVideoLoadFailure();
    void followMissingHistoryFile();
    QWidget *makeVideoPage();
    QWidget *makePlayerArea(QWidget *parent);

    AppDependencies &m_dependencies;
    WindowOpener m_openWindow;
    HeaderToolbar *m_header = nullptr;
    QStackedLayout *m_stack = nullptr;
    WelcomeView *m_welcome = nullptr;
    QWidget *m_videoPage = nullptr;
    PlayerView *m_player = nullptr;
    WaveformView *m_waveform = nullptr;
    TimelineView *m_timeline = nullptr;
    ProjectSaveErrorBanner *m_saveErrorBanner = nullptr;
    ToastView *m_toast = nullptr;
    DialogLayerStack *m_dialogLayers = nullptr;
    QWidget *m_playerArea = nullptr;
    PlayerStage *m_stage = nullptr;
    EditorLayout *m_editor = nullptr;
    PlayheadReactions *m_playheadReactions = nullptr;
    StatusView *m_videoError = nullptr;
    QPointer<ProjectLoadErrorAlert> m_loadAlert;
    QPointer<VideoLoadFailureAlert> m_videoFailureAlert;
    QPointer<MissingHistoryFileAlert> m_missingHistoryAlert;
};
