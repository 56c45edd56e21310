#pragma once

#include <QWidget>

#include <functional>

class AppDependencies;
class PlayerView;
class QStackedLayout;
class TimelineView;
class WaveformView;
class WelcomeView;

// The main window's content once the start-up check is ready: the welcome
// screen while no video is open, otherwise the video page — the player, the
// waveform strip (while the store shows it) and the timeline with its
// control rows (transport among them), top to bottom. The page is made in one place
// (makeVideoPage) so that the side panels can join it there. The first-run
// guides of the timeline and the waveform strip hang off their areas; the page
// tells the guidance store when a video opens or closes and when the strip is
// on screen.
class ReadyRootView : public QWidget
{
    Q_OBJECT

public:
    // Opens an auxiliary window by id (the guidance cards' tutorial button).
    using WindowOpener = std::function<void(const QString &windowId)>;

    explicit ReadyRootView(AppDependencies &dependencies, QWidget *parent = nullptr, WindowOpener openWindow = {});

    WelcomeView *welcomeView() const { return m_welcome; }
    // The page shown while a video is open.
    QWidget *videoPage() const { return m_videoPage; }
    PlayerView *playerView() const { return m_player; }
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
    QWidget *makeVideoPage();

    AppDependencies &m_dependencies;
    WindowOpener m_openWindow;
    QStackedLayout *m_stack = nullptr;
    WelcomeView *m_welcome = nullptr;
    QWidget *m_videoPage = nullptr;
    PlayerView *m_player = nullptr;
    WaveformView *m_waveform = nullptr;
    TimelineView *m_timeline = nullptr;
};
