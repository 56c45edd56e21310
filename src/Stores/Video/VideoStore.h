#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Config/TimeAdjustmentUnit.h"
#include "Models/Video/ThumbnailImage.h"
#include "Models/Video/VideoFrameIndex.h"
#include "Models/Video/VideoInfo.h"
#include "Models/Video/VideoLoadFailure.h"
#include "Models/Video/WaveformSamples.h"
#include "Player/PlayerBackend.h"
#include "Services/Video/VideoFrameService.h"
#include "Stores/SaveDelayTimer.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Video/ProxyPlayback.h"
#include "Stores/Video/VideoLoadSequence.h"
#include "Stores/Video/VideoOpening.h"
#include "Stores/Video/VideoSeeking.h"
#include "Stores/Video/WaveformLoader.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConfigStore;
class FileDialogService;
class ThumbnailService;
class ToastStore;
class VideoService;
class WaveformEngine;

// Collaborators of VideoStore given at construction.
struct VideoStoreOptions {
    // Reads where an opened video's frames are shown; null: the store built
    // on a VideoService asks its frame service, one built on a probe goes by
    // times alone.
    using FrameSource = std::function<QCoro::Task<VideoFrameService::Frames>(QString path, VideoInfo info,
                                                                              CancellationToken token)>;
    FrameSource frames;
    // Shows the open panel of selectVideoFile(); may be null (then nothing opens).
    FileDialogService *fileDialogs = nullptr;
    // The restartable 250 ms scrub finalisation delay; null: a real timer.
    std::unique_ptr<SaveDelayTimer> scrubTimer;
};

// The player store: the one video open in the main window, the player that
// plays it (the original file or its proxy), transport, the three kinds of
// seek, speed, volume, rotation, the size of the video area, the zoom requests
// shared by the timeline and the waveform strip, the waveform job and
// thumbnails.
//
// Interface thread only. Every observable field has a getter and a change
// signal that fires only when the value really changes; operations assign
// unconditionally and rely on that.
class VideoStore : public QObject,
                   public VideoOpening,
                   public CutPointPlayback
{
    Q_OBJECT

public:
    enum class GlobalZoomAction { maximize, reset, stepIn, stepOut };
    static QString globalZoomActionName(GlobalZoomAction action);

    // Probes a file; throws KadrelError (or CancellationError) on failure.
    using VideoProbe = std::function<QCoro::Task<VideoInfo>(QString path, CancellationToken token)>;

    using Options = VideoStoreOptions;

    // The ten playback rates indexed by speedLevel.
    static constexpr std::array<float, 10> speedValues{0.1f, 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f};
    static constexpr std::chrono::milliseconds scrubFinalizeDelay = VideoSeeking::scrubFinalizeDelay;
    static constexpr int waveformBucketCount = WaveformLoader::bucketCount;

    // Probes through `videoService`; the store owns `player`.
    VideoStore(std::shared_ptr<VideoService> videoService, std::unique_ptr<PlayerBackend> player,
               Options options = {}, QObject *parent = nullptr);
    // Probes through `probe` (tests, slow or failing probes).
    VideoStore(VideoProbe probe, std::unique_ptr<PlayerBackend> player, Options options = {},
               QObject *parent = nullptr);
    ~VideoStore() override;

    // Collaborators, attached once after construction. The engine and the
    // thumbnail service are held strongly, the configuration weakly.
    void attach(std::shared_ptr<WaveformEngine> waveformEngine);
    void attach(std::shared_ptr<ThumbnailService> thumbnailService);
    void attach(ConfigStore *configStore);
    // Where what the user must know of a video that opened is told (a file
    // shorter than its index); held weakly, may stay unset.
    void attach(ToastStore *toastStore);
    // Opens the file chosen in the open panel the way every other opening goes
    // (recent videos, a running recognition asked to stop first); unset, the
    // store loads the file itself.
    void setOpenChosenVideo(std::function<void(const QString &path, const QString &fileName)> open)
    {
        m_openChosenVideo = std::move(open);
    }
    // The panels of the open and save dialogs (the subtitle import and export use them too); may be null.
    FileDialogService *fileDialogService() const { return m_fileDialogs; }

    // The player the surface renders (the store keeps ownership).
    PlayerBackend *player() const { return m_player.get(); }

    // --- Observable fields -------------------------------------------------
    QString videoPath() const override { return m_videoPath; }
    std::optional<VideoInfo> videoInfo() const override { return m_videoInfo; }
    const std::optional<VideoInfo> &videoInfoRef() const { return m_videoInfo; }
    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const override { return m_currentTime; }
    qint64 seekSequence() const { return m_seeking->seekSequence(); }
    bool isScrubbing() const { return m_seeking->isScrubbing(); }
    double duration() const override { return m_duration; }
    // Where the playhead stops at the end: the start of the last frame. The
    // player's position runs on past it to the end of the longest stream (the
    // audio's, a few milliseconds later), and a seek onto the last frame or
    // past it lands there too, still showing the last picture. The duration
    // without a known frame rate.
    double lastFrameTime() const;
    // Where the open video's frames are shown, once read (null until then,
    // and for a file whose frames cannot be read).
    const VideoFrameIndex *frameIndex() const { return m_frameIndex.get(); }
    int rotation() const { return m_rotation; }
    float volumeLevel() const { return m_volumeLevel; }
    bool volumeMuted() const { return m_volumeMuted; }
    int speedLevel() const { return m_speedLevel; }
    float currentSpeed() const { return speedValues[std::size_t(m_speedLevel)]; }
    bool isLoading() const { return m_load->isLoading(); }
    std::optional<QString> errorMessage() const { return m_load->errorMessage(); }
    // The last file that could not be opened, until the user has been told
    // (dismissLoadFailure); no video is open after such a failure.
    const std::optional<VideoLoadFailure> &loadFailure() const { return m_load->loadFailure(); }
    bool segmentPause() const { return m_segmentPause; }
    const std::optional<WaveformSamples> &waveformSamples() const { return m_waveform->waveformSamples(); }
    bool isWaveformLoading() const { return m_waveform->isWaveformLoading(); }
    std::optional<QString> waveformError() const { return m_waveform->waveformError(); }
    bool isWaveVisible() const { return m_waveform->isWaveVisible(); }
    std::optional<QString> proxyVideoPath() const { return m_proxyVideoPath; }
    bool isUsingProxy() const { return m_isUsingProxy; }
    bool isGeneratingProxy() const { return m_isGeneratingProxy; }
    double contentWidth() const { return m_contentWidth; }
    double contentHeight() const { return m_contentHeight; }
    double containerWidth() const { return m_containerWidth; }
    double containerHeight() const { return m_containerHeight; }
    bool isPortraitDisplay() const { return m_isPortraitDisplay; }
    bool timelineZoomed() const { return m_timelineZoomed; }
    bool waveformZoomed() const { return m_waveformZoomed; }
    qint64 globalZoomRequestID() const { return m_globalZoomRequestID; }
    GlobalZoomAction globalZoomAction() const { return m_globalZoomAction; }

    // Width of the landscape layout's primary column: (contentWidth − 10) × 0.65, or 0.
    double landscapePrimaryWidth() const;
    // The file the player should play: the proxy while in use, else the
    // original; none with no video open.
    std::optional<QString> playbackPath() const;
    bool hasWaveformSamples() const { return waveformSamples().has_value(); }

    // --- Loading and sources -----------------------------------------------
    // Shows the open panel ("mp4", "mov", "m4v") and loads the chosen file.
    void selectVideoFile();
    // Opens a video; never throws. A newer load supersedes an older one still
    // probing: the older one's result is dropped. A file that cannot be opened
    // as a video leaves no video open and is reported through loadFailure.
    QCoro::Task<VideoLoadOutcome> loadVideo(QString path) override;
    void refuseToOpen(QString path, QString reason) override;
    void closeVideo();
    void dismissLoadFailure();
    void refreshProxyAvailability();
    // Adopts a freshly made proxy and plays it (paused). A proxy that is not
    // the open video's is only recorded as the end of proxy generation.
    void setProxyVideo(const QString &path);
    void markGeneratingProxy();
    void markProxyGenerationEnded();
    void switchToOriginalVideo();
    void switchToProxyVideo();

    // --- Transport and seeking ---------------------------------------------
    void togglePlay();
    void pauseAndSeek(double seconds) override;
    void seekTo(double seconds) override;
    void stepSeek(double seconds);
    void scrub(double seconds);
    void endScrubbing();
    void fastForward();
    void rewind();
    // One frame back or on. From the frame shown the player steps itself
    // (on, it decodes just the next one); elsewhere an exact seek (see
    // VideoSeeking::stepForward and stepBackward).
    void previousFrame();
    void nextFrame();
    void increaseSpeed();
    void decreaseSpeed();
    void setSpeedLevel(int level);
    void updateVolume(float level);
    void toggleMute();
    void rotateClockwise();
    void rotateCounterClockwise();
    void resetRotation();
    void setSegmentPause(bool on);
    void setWaveVisible(bool visible);

    // Seconds of a jump of `amount` (10 when none) in `unit` (seconds when none).
    double configurableAdjustment(std::optional<double> amount, std::optional<TimeAdjustmentUnit> unit) const;
    // ceil(seconds × 600000 − 0.000001) ticks.
    static qint64 ceilToGrid(double seconds);
    // Where the player's clock stands at the timeline's 0 for what it plays
    // now (VideoInfo::playerClockStart of the source; a proxy starts at 0).
    double playerClockStart() const;
    // VideoInfo::playerDurationOffset of the source; 0 for a proxy.
    double playerDurationOffset() const;
    // The player's ticks of a time on the timeline.
    qint64 playerTicks(double seconds) const;

    // --- Layout, zoom, waveform, thumbnails --------------------------------
    void updateContentSize(double width, double height);
    // A landscape picture takes the editor's whole width rather than the
    // primary column beside the side panel: the window is too narrow for that
    // panel, whose cards stand under the list instead.
    void setLandscapeFullWidth(bool fullWidth);
    bool landscapeFullWidth() const { return m_landscapeFullWidth; }
    void calculateContainerSize();
    void requestGlobalZoom(GlobalZoomAction action, const QString &reason);
    void toggleGlobalZoom();
    void reportTimelineZoomed(bool zoomed);
    void reportWaveformZoomed(bool zoomed);
    void loadWaveform();
    void clearWaveform();
    void syncThumbnailSource();
    // The frame of the playback file at `seconds`, turned by the user's rotation.
    QCoro::Task<std::optional<ThumbnailImage>> requestThumbnail(double seconds);

    // Video extensions of the open panel.
    static const QStringList &videoExtensions();

Q_SIGNALS:
    void videoPathChanged();
    void videoInfoChanged();
    void frameIndexChanged();
    void isPlayingChanged();
    void currentTimeChanged();
    void seekSequenceChanged();
    void isScrubbingChanged();
    void durationChanged();
    void rotationChanged();
    void volumeLevelChanged();
    void volumeMutedChanged();
    void speedLevelChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void loadFailureChanged();
    void segmentPauseChanged();
    void waveformSamplesChanged();
    void isWaveformLoadingChanged();
    void waveformErrorChanged();
    void isWaveVisibleChanged();
    void proxyVideoPathChanged();
    void isUsingProxyChanged();
    void isGeneratingProxyChanged();
    void contentSizeChanged();
    void containerSizeChanged();
    void isPortraitDisplayChanged();
    void timelineZoomedChanged();
    void waveformZoomedChanged();
    // globalZoomRequestID (and with it globalZoomAction) changed.
    void globalZoomRequested();
    void globalZoomActionChanged();

private:
    // The helpers that open a video, seek and switch to the proxy move this
    // store's playhead, player and fields; they are its own parts.
    friend class VideoLoadSequence;
    friend class VideoSeeking;
    friend class ProxyPlayback;

    // What those helpers read and drive besides the fields above.
    PlayerBackend &playerBackend() { return *m_player; }
    // The player item whose status the store observes; 0 with none.
    quint64 itemInStore() const { return m_itemInStore; }
    void setItemInStore(quint64 item) { m_itemInStore = item; }
    ThumbnailService *thumbnailService() const { return m_thumbnailService.get(); }
    // Every seek of the old video is retired and scrubbing ends.
    void retireSeeks();
    // Seeks the player to `seconds`, rounded up onto its grid.
    void seekPlayer(double seconds, PlayerBackend::SeekTolerance tolerance, PlayerBackend::SeekCompletion completion);
    // Where the player stands, on the timeline (on the frame it shows, once
    // the frames are known).
    double playerPosition() const;
    // A time of the player's on the timeline, on the frame it shows.
    double onFrame(double playerSeconds) const;
    // Has the player show the frame after the one it shows (decoding just
    // that one), or the one before it; false when it cannot.
    bool stepPlayer(bool forward, PlayerBackend::SeekCompletion completion);

    // `seconds` within the open video, on the frame it stands for when the
    // frames are known.
    double clampTime(double seconds) const;
    // Where a press of the next (`forward`) or previous frame key from
    // `from` goes: the frame after or before the one there, or `from` on the
    // first or last; a frame's length (`frame`) on when the frames are not known.
    double stepTarget(double from, double frame, bool forward) const;
    // Reads where the frames of the video just opened are shown; what it
    // answers for a video no longer open is dropped.
    void requestFrames(const QString &path, const VideoInfo &info);
    void clearFrames();
    // Seconds of the fast-forward (else the rewind) jump of the active speed preset.
    double presetJump(bool forward) const;
    // Seconds of one frame; 0 when the frame rate is unknown.
    double frameDuration() const;
    // Opens `path` in the player as the item the store observes.
    void installItem(const QString &path);
    void onItemStatus(quint64 item, PlayerBackend::ItemStatus status, double itemDuration, const QString &error);
    void onPictureSizeKnown(quint64 item, QSize size, int rotation);
    void onPeriodicTime(double seconds);
    void applySpeed();
    void applyVolume();

    void setVideoPath(const QString &v);
    void setVideoInfo(const std::optional<VideoInfo> &v);
    void setIsPlaying(bool v);
    void setCurrentTime(double v);
    void setDuration(double v);
    void setRotation(int v);
    void setVolumeLevel(float v);
    void setVolumeMuted(bool v);
    void setProxyVideoPath(const std::optional<QString> &v);
    void setIsUsingProxy(bool v);
    void setIsGeneratingProxy(bool v);
    void setContainerSize(double w, double h);
    void setIsPortraitDisplay(bool v);

    std::unique_ptr<PlayerBackend> m_player;
    VideoStoreOptions::FrameSource m_frameSource;
    std::shared_ptr<ThumbnailService> m_thumbnailService;
    QPointer<ConfigStore> m_configStore;
    QPointer<ToastStore> m_toastStore;
    FileDialogService *m_fileDialogs = nullptr;
    std::function<void(const QString &path, const QString &fileName)> m_openChosenVideo;

    QString m_videoPath;
    std::optional<VideoInfo> m_videoInfo;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    int m_rotation = 0;
    float m_volumeLevel = 1.0f;
    bool m_volumeMuted = false;
    int m_speedLevel = 3;
    bool m_segmentPause = false;
    std::optional<QString> m_proxyVideoPath;
    bool m_isUsingProxy = false;
    bool m_isGeneratingProxy = false;
    double m_contentWidth = 0;
    bool m_landscapeFullWidth = false;
    double m_contentHeight = 0;
    double m_containerWidth = 0;
    double m_containerHeight = 0;
    bool m_isPortraitDisplay = false;
    bool m_timelineZoomed = false;
    bool m_waveformZoomed = false;
    qint64 m_globalZoomRequestID = 0;
    GlobalZoomAction m_globalZoomAction = GlobalZoomAction::reset;

    // Internal bookkeeping.
    quint64 m_itemInStore = 0;         // the player item whose status is observed
    std::shared_ptr<const VideoFrameIndex> m_frameIndex;
    quint64 m_framesGeneration = 0;    // the newest request; older answers are dropped
    CancellationToken m_framesToken;
    double m_lastReportedTime = qQNaN(); // while playing: a clock that runs back has left the timeline
    std::unique_ptr<VideoLoadSequence> m_load;
    std::unique_ptr<VideoSeeking> m_seeking;
    std::unique_ptr<ProxyPlayback> m_proxy;
    std::unique_ptr<WaveformLoader> m_waveform;
};
