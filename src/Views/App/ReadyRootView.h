#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AppDependencies;
class HeaderToolbar;
class PlayerView;
class ProjectLoadErrorAlert;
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
// video page — the player, the waveform strip (while the store shows it) and
// the timeline with its control rows (transport among them). The page is made
// in one place (makeVideoPage) so that the side panels can join it there. The
// toast floats above everything; an alert tells when the project of a video
// just opened could not be read. The player area shows why a video could not
// be opened. The first-run guides of the timeline and the waveform strip hang
// off their areas; the page tells the guidance store when the strip is on
// screen.
class ReadyRootView : public QWidget
{
    Q_OBJECT

public:
    // Opens an auxiliary window by id (the guidance cards' tutorial button).
    using WindowOpener = std::function<void(const QString &windowId)>;

    explicit ReadyRootView(AppDependencies &dependencies, QWidget *parent = nullptr, WindowOpener openWindow = {});

    HeaderToolbar *header() const { return m_header; }
    WelcomeView *welcomeView() const { return m_welcome; }
    // The page shown while a video is open.
    QWidget *videoPage() const { return m_videoPage; }
    PlayerView *playerView() const { return m_player; }
    ProjectSaveErrorBanner *saveErrorBanner() const { return m_saveErrorBanner; }
    ToastView *toastView() const { return m_toast; }
    // The notice over the player while the open video could not be loaded.
    StatusView *videoErrorView() const { return m_videoError; }
    // The open video's information button, in the header.
    VideoInfoTooltip *videoInfoButton() const;
    // The alert shown now for a project that failed to load; null when none.
    ProjectLoadErrorAlert *projectLoadAlert() const;
    WaveformView *waveformView() const { return m_waveform; }
    TimelineView *timelineView() const { return m_timeline; }
    bool showsWelcome() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void followWaveVisibility();
    void attachGuides();
    void reportWaveformAnchor();
    void followVideoError();
    void followProjectLoadError();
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
    QWidget *m_playerArea = nullptr;
    StatusView *m_videoError = nullptr;
    QPointer<ProjectLoadErrorAlert> m_loadAlert;
};
