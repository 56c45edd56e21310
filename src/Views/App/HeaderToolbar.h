#pragma once

#include <QWidget>

#include <functional>

class ActivitySpinner;
class AppButton;
class BackgroundTaskIndicator;
class BackgroundTasks;
class BatchActivity;
class ConfigStore;
class ProjectStore;
class ProxyGenerationRequester;
class ProxyTaskProgress;
class ProxyVideoControl;
class QHBoxLayout;
class QMenu;
class RecognitionActivity;
class SettingsRouter;
class TintedCapsuleButton;
class ToastStore;
class VideoInfoTooltip;
class VideoPathButton;
class VideoStore;

// The row of controls at the top of the main window, left to right: close
// the video, open a video, the open video's path with its information button
// and the switcher of videos (same folder, recent), a flexible gap, the speed
// preset badge with its menu, the background task capsules, the appearance
// button, the batch button, the proxy control, settings and, while a video
// loads, a spinner. Everything it shows is read from the stores and follows
// their changes; no button takes the keyboard focus, so Space and Return keep
// driving the player.
class HeaderToolbar : public QWidget
{
    Q_OBJECT

public:
    using WindowOpener = std::function<void(const QString &windowId)>;

    // The stores it reads; the last four are served by stores still to come
    // and may be null, which hides what needs them.
    struct Sources {
        VideoStore *videoStore = nullptr;
        ProjectStore *projectStore = nullptr;
        ConfigStore *configStore = nullptr;
        ToastStore *toastStore = nullptr;
        ProxyGenerationRequester *proxyRequester = nullptr;
        ProxyTaskProgress *proxyTask = nullptr;
        BatchActivity *batch = nullptr;
        RecognitionActivity *recognition = nullptr;
        // Picks the page the settings window opens at (the speed menu's
        // edit entry); without it that entry is left out.
        SettingsRouter *settingsRouter = nullptr;
        // The home button's action: closes the video once a running
        // recognition has stopped (asking first when stopping costs). Null:
        // the video closes at once, as where nothing recognises.
        std::function<void()> closeVideo = nullptr;
    };

    HeaderToolbar(const Sources &sources, WindowOpener openWindow, QWidget *parent = nullptr);

    AppButton *homeButton() const { return m_home; }
    AppButton *openVideoButton() const { return m_openVideo; }
    VideoPathButton *pathButton() const { return m_path; }
    VideoInfoTooltip *videoInfoButton() const { return m_videoInfo; }
    AppButton *videoSwitcherButton() const { return m_switcher; }
    QMenu *videoSwitcherMenu() const { return m_switcherMenu; }
    TintedCapsuleButton *speedPresetBadge() const { return m_speed; }
    QMenu *speedPresetMenu() const { return m_speedMenu; }
    BackgroundTaskIndicator *taskIndicator() const { return m_tasks; }
    AppButton *appearanceButton() const { return m_appearance; }
    AppButton *batchButton() const { return m_batchButton; }
    ProxyVideoControl *proxyControl() const { return m_proxy; }
    AppButton *settingsButton() const { return m_settings; }
    ActivitySpinner *loadingSpinner() const { return m_spinner; }

    // The row's widgets on screen now, left to right.
    QList<QWidget *> shownItems() const;

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    // Drops texts, in order, while the row needs more than the toolbar's
    // width with every text whole (the path already at its shortest): first
    // the proxy spinner's, then the open button's (which keeps its icon and
    // says its title as its tooltip). They come back when there is room.
    void fitItems();
    void followVideo();
    void followLoading();
    void followAppearance();
    void followSpeedPreset();
    void rebuildVideoSwitcherMenu();
    void rebuildSpeedPresetMenu();
    void popUp(QMenu *menu, QWidget *under);

    Sources m_sources;
    WindowOpener m_openWindow;
    QHBoxLayout *m_row = nullptr;
    AppButton *m_home = nullptr;
    AppButton *m_openVideo = nullptr;
    // The open button's width with its title and with its icon alone.
    int m_openVideoWideWidth = 0;
    int m_openVideoIconWidth = 0;
    VideoPathButton *m_path = nullptr;
    VideoInfoTooltip *m_videoInfo = nullptr;
    AppButton *m_switcher = nullptr;
    QMenu *m_switcherMenu = nullptr;
    TintedCapsuleButton *m_speed = nullptr;
    QMenu *m_speedMenu = nullptr;
    BackgroundTasks *m_backgroundTasks = nullptr;
    BackgroundTaskIndicator *m_tasks = nullptr;
    AppButton *m_appearance = nullptr;
    AppButton *m_batchButton = nullptr;
    ProxyVideoControl *m_proxy = nullptr;
    AppButton *m_settings = nullptr;
    ActivitySpinner *m_spinner = nullptr;
};
