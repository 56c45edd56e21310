#include "Stores/Video/VideoStore.h"

#include "Foundation/AppLog.h"
#include "Foundation/FileDialogService.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nPlatformKeys.h"
#include "Services/Video/ThumbnailService.h"
#include "Services/Video/VideoService.h"
#include "Services/Video/WaveformEngine.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/ProxyPlayback.h"
#include "Stores/Video/VideoContainerLayout.h"
#include "Stores/Video/VideoLoadSequence.h"
#include "Stores/Video/VideoSeeking.h"
#include "Stores/Video/WaveformLoader.h"

#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Stores `value` in `field`; true when that changed it.
template <typename T, typename V>
bool changeTo(T &field, V &&value)
{
    if (field == value)
        return false;
    field = std::forward<V>(value);
    return true;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

QString VideoStore::globalZoomActionName(GlobalZoomAction action)
{
    switch (action) {
    case GlobalZoomAction::maximize:
        return QStringLiteral("maximize");
    case GlobalZoomAction::reset:
        return QStringLiteral("reset");
    case GlobalZoomAction::stepIn:
        return QStringLiteral("stepIn");
    case GlobalZoomAction::stepOut:
        return QStringLiteral("stepOut");
    }
    return QString();
}

const QStringList &VideoStore::videoExtensions()
{
    static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    return extensions;
}

VideoStore::VideoStore(std::shared_ptr<VideoService> videoService, std::unique_ptr<PlayerBackend> player,
                       Options options, QObject *parent)
    : VideoStore(
          [videoService](QString path, CancellationToken token) -> QCoro::Task<VideoInfo> {
              return videoService->videoInfo(std::move(path), std::move(token));
          },
          std::move(player), std::move(options), parent)
{
    if (!m_frameSource) {
        m_frameSource = [videoService](QString path, VideoInfo info, CancellationToken token) {
            return videoService->frames().frames(std::move(path), std::move(info), std::move(token));
        };
    }
}

VideoStore::VideoStore(VideoProbe probe, std::unique_ptr<PlayerBackend> player, Options options, QObject *parent)
    : QObject(parent)
    , m_player(std::move(player))
    , m_frameSource(std::move(options.frames))
    , m_fileDialogs(options.fileDialogs)
    , m_load(std::make_unique<VideoLoadSequence>(*this, std::move(probe)))
    , m_seeking(std::make_unique<VideoSeeking>(*this, std::move(options.scrubTimer)))
    , m_proxy(std::make_unique<ProxyPlayback>(*this))
    , m_waveform(std::make_unique<WaveformLoader>())
{
    connect(m_load.get(), &VideoLoadSequence::isLoadingChanged, this, &VideoStore::isLoadingChanged);
    connect(m_load.get(), &VideoLoadSequence::errorMessageChanged, this, &VideoStore::errorMessageChanged);
    connect(m_load.get(), &VideoLoadSequence::loadFailureChanged, this, &VideoStore::loadFailureChanged);
    connect(m_seeking.get(), &VideoSeeking::isScrubbingChanged, this, &VideoStore::isScrubbingChanged);
    connect(m_seeking.get(), &VideoSeeking::seekSequenceChanged, this, &VideoStore::seekSequenceChanged);
    connect(m_waveform.get(), &WaveformLoader::waveformSamplesChanged, this, &VideoStore::waveformSamplesChanged);
    connect(m_waveform.get(), &WaveformLoader::isWaveformLoadingChanged, this, &VideoStore::isWaveformLoadingChanged);
    connect(m_waveform.get(), &WaveformLoader::waveformErrorChanged, this, &VideoStore::waveformErrorChanged);
    connect(m_waveform.get(), &WaveformLoader::isWaveVisibleChanged, this, &VideoStore::isWaveVisibleChanged);
    m_player->pause();
    m_player->setVolume(1.0f);
    m_player->setMuted(false);
    m_player->setRotation(0);
    connect(m_player.get(), &PlayerBackend::itemStatusChanged, this, &VideoStore::onItemStatus);
    connect(m_player.get(), &PlayerBackend::pictureSizeKnown, this, &VideoStore::onPictureSizeKnown);
    connect(m_player.get(), &PlayerBackend::periodicTime, this, &VideoStore::onPeriodicTime);
    // At the end the player stops by itself: the play button and Space must
    // offer to play again rather than to pause something already still.
    connect(m_player.get(), &PlayerBackend::playedToEnd, this, [this] {
        if (!m_isPlaying)
            return;
        m_player->pause();
        setIsPlaying(false);
        if (!m_seeking->isSeekInFlight() && !isScrubbing())
            setCurrentTime(lastFrameTime());
    });
}

VideoStore::~VideoStore()
{
    m_load->cancel();
    m_waveform->cancel();
    m_seeking->cancelScrubFinalize();
    // The player goes first, so nothing it emits while closing reaches a store
    // that is half gone.
    m_player->disconnect(this);
    m_player.reset();
}

void VideoStore::attach(std::shared_ptr<WaveformEngine> waveformEngine)
{
    m_waveform->attach(std::move(waveformEngine));
}

void VideoStore::attach(std::shared_ptr<ThumbnailService> thumbnailService)
{
    m_thumbnailService = std::move(thumbnailService);
}

void VideoStore::attach(ConfigStore *configStore)
{
    m_configStore = configStore;
}

void VideoStore::attach(ToastStore *toastStore)
{
    m_toastStore = toastStore;
}

// ---------------------------------------------------------------------------
// Loading and sources

std::optional<QString> VideoStore::playbackPath() const
{
    if (m_isUsingProxy && m_proxyVideoPath)
        return m_proxyVideoPath;
    if (!m_videoPath.isEmpty())
        return m_videoPath;
    return std::nullopt;
}

void VideoStore::selectVideoFile()
{
    if (!m_fileDialogs)
        return;
    const auto chosen = m_fileDialogs->chooseOpenURL(videoExtensions(), L10n::text(L10nPlatformKeys::FileDialog::videos),
                                                     L10n::text(L10nKeys::Message::openVideoPanel));
    if (!chosen)
        return;
    // Loaded on the next turn of the event loop, once the panel has gone.
    QPointer<VideoStore> self(this);
    const QString path = *chosen;
    QTimer::singleShot(0, this, [self, path] {
        if (!self)
            return;
        if (self->m_openChosenVideo) {
            self->m_openChosenVideo(path, QFileInfo(path).fileName());
            return;
        }
        QCoro::Task<VideoLoadOutcome> detached = self->loadVideo(path);
        Q_UNUSED(detached);
    });
}

QCoro::Task<VideoLoadOutcome> VideoStore::loadVideo(QString path)
{
    return m_load->load(std::move(path));
}

void VideoStore::installItem(const QString &path)
{
    m_itemInStore = m_player->replaceCurrentItem(path);
}

void VideoStore::onItemStatus(quint64 item, PlayerBackend::ItemStatus status, double itemDuration, const QString &error)
{
    if (item == 0 || item != m_itemInStore)
        return; // a replaced item
    switch (status) {
    case PlayerBackend::ItemStatus::readyToPlay:
        m_load->playerReady(itemDuration);
        break;
    case PlayerBackend::ItemStatus::failed:
        m_load->playerFailed(error);
        break;
    case PlayerBackend::ItemStatus::unknown:
        break;
    }
}

void VideoStore::onPictureSizeKnown(quint64 item, QSize size, int rotation)
{
    if (item == 0 || item != m_itemInStore)
        return;
    m_load->playerPictureKnown(size, rotation);
}

void VideoStore::closeVideo()
{
    m_load->close();
}

void VideoStore::refreshProxyAvailability()
{
    m_proxy->refreshAvailability();
}

void VideoStore::setProxyVideo(const QString &path)
{
    m_proxy->adopt(path);
}

void VideoStore::markGeneratingProxy()
{
    setIsGeneratingProxy(true);
}

void VideoStore::markProxyGenerationEnded()
{
    setIsGeneratingProxy(false);
}

void VideoStore::switchToOriginalVideo()
{
    m_proxy->switchToOriginal();
}

void VideoStore::switchToProxyVideo()
{
    m_proxy->switchToProxy();
}

// ---------------------------------------------------------------------------
// Transport and seeking

qint64 VideoStore::ceilToGrid(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::ceil(seconds * double(PlayerBackend::timescale) - 0.000001));
}

double VideoStore::playerClockStart() const
{
    return m_videoInfo && !m_isUsingProxy ? m_videoInfo->playerClockStart : 0;
}

double VideoStore::playerDurationOffset() const
{
    return m_videoInfo && !m_isUsingProxy ? m_videoInfo->playerDurationOffset : 0;
}

qint64 VideoStore::playerTicks(double seconds) const
{
    return ceilToGrid(seconds + playerClockStart());
}

void VideoStore::seekPlayer(double seconds, PlayerBackend::SeekTolerance tolerance,
                            PlayerBackend::SeekCompletion completion)
{
    m_player->seek(playerTicks(seconds), tolerance, std::move(completion));
}

double VideoStore::playerPosition() const
{
    // The player counts from the file's first timestamp, the playhead from the first frame.
    return onFrame(m_player->currentTime() - playerClockStart());
}

double VideoStore::onFrame(double playerSeconds) const
{
    // The player says where the frame it shows stands on its own clock,
    // which may run a millisecond or two off the file's (the rounding of an
    // edit list): that is the nearest frame. A time farther from every frame
    // is no frame's (the end of the last one, where a player stops).
    constexpr double clockRounding = 0.005;
    if (m_frameIndex && !m_frameIndex->isEmpty() && std::isfinite(playerSeconds)) {
        const double frame = m_frameIndex->nearest(playerSeconds);
        if (std::abs(frame - playerSeconds) <= clockRounding)
            return frame;
    }
    return playerSeconds;
}

bool VideoStore::stepPlayer(bool forward, PlayerBackend::SeekCompletion completion)
{
    return forward ? m_player->stepForward(std::move(completion)) : m_player->stepBackward(std::move(completion));
}

void VideoStore::retireSeeks()
{
    m_seeking->retireAll();
}

double VideoStore::lastFrameTime() const
{
    // The last frame the file shows, by its own time.
    if (m_frameIndex && !m_frameIndex->isEmpty())
        return std::min(m_frameIndex->lastFrame(), std::max(m_duration, 0.0));
    const double rate = m_videoInfo ? m_videoInfo->frameRate : 0;
    if (!(rate > 0) || !std::isfinite(rate) || !(m_duration * rate > 1))
        return m_duration;
    // The frames stand on a grid from 0; the last begins a frame before the
    // end. An end written in whole milliseconds (an MP4's edit list, in the
    // movie's 1000 ticks a second) may fall short of the last frame's own end
    // by less than one: it still ends that frame.
    const double roundedEnd = std::min(0.5, 0.0015 * rate);
    const double index = std::floor(m_duration * rate - 1 + roundedEnd);
    return index / rate;
}

double VideoStore::clampTime(double seconds) const
{
    if (std::isnan(seconds))
        return 0;
    const double clamped = std::max(0.0, std::min(lastFrameTime(), seconds));
    // A time stands for the first frame at or after it: the playhead goes
    // to that frame's own time, where the player shows it and a cut begins.
    if (m_frameIndex && !m_frameIndex->isEmpty() && clamped > 0)
        return m_frameIndex->snapped(clamped);
    return clamped;
}

double VideoStore::stepTarget(double from, double frame, bool forward) const
{
    if (m_frameIndex && !m_frameIndex->isEmpty()) {
        const std::optional<double> next = forward ? m_frameIndex->nextAfter(from) : m_frameIndex->previousBefore(from);
        if (!next)
            return from;
        return std::max(0.0, std::min(lastFrameTime(), *next));
    }
    return clampTime(forward ? from + frame : from - frame);
}

void VideoStore::requestFrames(const QString &path, const VideoInfo &info)
{
    clearFrames();
    // Until its keyframes are known, a file without an index is sought as
    // the export copies it: from well before the target.
    if (info.seeksWithoutIndex && !m_isUsingProxy)
        m_player->setSeekPreroll(VideoFrameIndex::unindexedSeekPreroll);
    if (!m_frameSource)
        return;
    const quint64 generation = m_framesGeneration;
    QCoro::connect(m_frameSource(path, info, m_framesToken), this,
                   [this, generation, path](const VideoFrameService::Frames &frames) {
                       if (generation != m_framesGeneration || path != m_videoPath || !frames.index
                           || frames.index->isEmpty())
                           return;
                       m_frameIndex = frames.index;
                       // Seeks in a file without an index must begin far enough
                       // before their target to pass the keyframe before it.
                       if (!m_isUsingProxy && m_videoInfo && m_videoInfo->seeksWithoutIndex)
                           m_player->setSeekPreroll(m_frameIndex->seekPreroll());
                       // A file whose clock jumps back ends where the frames before the jump do.
                       if (m_frameIndex->jump() && m_videoInfo && m_videoInfo->frameRate > 0)
                           setDuration(std::min(m_duration, m_frameIndex->lastFrame() + 1 / m_videoInfo->frameRate));
                       setCurrentTime(std::min(m_currentTime, lastFrameTime()));
                       // A file whose first frame comes after its first timestamp
                       // (sound first, pictures that do not decode): a player that
                       // opened on its first picture may stand at the timeline's 0
                       // still, and would step to the picture it shows. It is put
                       // on that frame, where a press of the frame keys starts.
                       const double first = m_frameIndex->timeOf(0);
                       if (!m_isPlaying && !isScrubbing() && !m_seeking->isSeekInFlight()
                           && m_currentTime < first - VideoFrameIndex::allowance)
                           seekTo(first);
                       Q_EMIT frameIndexChanged();
                   });
}

void VideoStore::clearFrames()
{
    ++m_framesGeneration;
    m_framesToken.cancel();
    m_framesToken = CancellationToken();
    m_lastReportedTime = qQNaN();
    if (m_frameIndex) {
        m_frameIndex.reset();
        Q_EMIT frameIndexChanged();
    }
}

void VideoStore::onPeriodicTime(double seconds)
{
    if (isScrubbing() || m_seeking->isSeekInFlight() || !std::isfinite(seconds) || m_itemInStore == 0)
        return;
    // The timeline starts with the first frame, which the player may count
    // from later than 0.
    const double onTimeline = std::max(0.0, onFrame(seconds - playerClockStart()));
    // Past a jump back of its clock the file repeats times already on the
    // timeline: playing on would show frames that are on no timeline. Playback
    // ends on the last frame before the jump, as at the end of a file.
    const double before = std::exchange(m_lastReportedTime, m_isPlaying ? onTimeline : qQNaN());
    if (m_isPlaying && m_frameIndex && m_frameIndex->jump() && std::isfinite(before) && onTimeline < before - 0.5) {
        m_player->pause();
        setIsPlaying(false);
        m_lastReportedTime = qQNaN();
        seekTo(lastFrameTime());
        return;
    }
    setCurrentTime(m_duration > 0 ? std::min(onTimeline, lastFrameTime()) : onTimeline);
}

void VideoStore::togglePlay()
{
    if (m_isPlaying) {
        m_player->pause();
        setIsPlaying(false);
        return;
    }
    if (m_itemInStore == 0)
        return; // nothing to play
    // From the last frame there is nothing left to play (and the player,
    // standing at its end, would not move): it plays again from the start.
    if (m_duration > 0 && m_currentTime >= lastFrameTime())
        seekTo(0);
    m_player->play();
    setIsPlaying(true);
    applySpeed();
}

void VideoStore::applySpeed()
{
    if (m_isPlaying)
        m_player->setRate(currentSpeed());
}

void VideoStore::pauseAndSeek(double seconds)
{
    if (!m_isPlaying)
        return;
    m_player->pause();
    setIsPlaying(false);
    if (!isScrubbing())
        seekTo(seconds);
}

void VideoStore::seekTo(double seconds)
{
    m_seeking->seekTo(seconds);
}

void VideoStore::stepSeek(double seconds)
{
    m_seeking->stepSeek(seconds);
}

void VideoStore::scrub(double seconds)
{
    m_seeking->scrub(seconds);
}

void VideoStore::endScrubbing()
{
    m_seeking->endScrubbing();
}

double VideoStore::configurableAdjustment(std::optional<double> amount, std::optional<TimeAdjustmentUnit> unit) const
{
    const double value = amount.value_or(10.0);
    if (unit != TimeAdjustmentUnit::frames)
        return value;
    if (!m_videoInfo)
        return 0;
    const double frame = TimeUtils::calculateFrameDuration(m_videoInfo->frameRate);
    return frame > 0 ? value * frame : 0;
}

double VideoStore::presetJump(bool forward) const
{
    std::optional<double> amount;
    std::optional<TimeAdjustmentUnit> unit;
    if (m_configStore) {
        const SpeedPreset preset = m_configStore->activeSpeedPreset();
        const Step jump = forward ? preset.fastForward : preset.rewind;
        amount = jump.amount;
        unit = jump.unit;
    }
    return configurableAdjustment(amount, unit);
}

void VideoStore::fastForward()
{
    seekTo(m_currentTime + presetJump(true));
}

void VideoStore::rewind()
{
    seekTo(m_currentTime - presetJump(false));
}

double VideoStore::frameDuration() const
{
    return m_videoInfo ? TimeUtils::calculateFrameDuration(m_videoInfo->frameRate) : 0;
}

void VideoStore::previousFrame()
{
    const double frame = frameDuration();
    if (frame > 0)
        m_seeking->stepBackward(frame);
}

void VideoStore::nextFrame()
{
    const double frame = frameDuration();
    if (frame > 0)
        m_seeking->stepForward(frame);
}

void VideoStore::increaseSpeed()
{
    if (m_speedLevel > 8)
        return;
    ++m_speedLevel;
    Q_EMIT speedLevelChanged();
    applySpeed();
}

void VideoStore::decreaseSpeed()
{
    if (m_speedLevel < 1)
        return;
    --m_speedLevel;
    Q_EMIT speedLevelChanged();
    applySpeed();
}

void VideoStore::setSpeedLevel(int level)
{
    if (level < 0 || level >= int(speedValues.size()) || level == m_speedLevel)
        return;
    m_speedLevel = level;
    Q_EMIT speedLevelChanged();
    applySpeed();
}

void VideoStore::updateVolume(float level)
{
    if (std::isnan(level))
        return;
    level = std::min(level, 1.0f);
    setVolumeLevel(std::max(level, 0.0f));
    if (level <= 0) {
        setVolumeMuted(true);
        m_player->setMuted(true);
    } else {
        setVolumeMuted(false);
        m_player->setMuted(false);
        m_player->setVolume(level);
    }
}

void VideoStore::toggleMute()
{
    setVolumeMuted(!m_volumeMuted);
    m_player->setMuted(m_volumeMuted);
    if (!m_volumeMuted) {
        if (m_volumeLevel <= 0)
            setVolumeLevel(1.0f);
        m_player->setVolume(m_volumeLevel);
    }
}

void VideoStore::applyVolume()
{
    m_player->setVolume(m_volumeLevel);
    m_player->setMuted(m_volumeMuted);
}

void VideoStore::rotateClockwise()
{
    setRotation((m_rotation + 90) % 360);
    calculateContainerSize();
}

void VideoStore::rotateCounterClockwise()
{
    setRotation((m_rotation + 270) % 360);
    calculateContainerSize();
}

void VideoStore::resetRotation()
{
    setRotation(0);
    calculateContainerSize();
}

void VideoStore::setSegmentPause(bool on)
{
    if (changeTo(m_segmentPause, on))
        Q_EMIT segmentPauseChanged();
}

void VideoStore::setWaveVisible(bool visible)
{
    m_waveform->setWaveVisible(visible);
}

// ---------------------------------------------------------------------------
// Layout and zoom

double VideoStore::landscapePrimaryWidth() const
{
    return VideoContainerLayout::landscapePrimaryWidth(m_contentWidth);
}

void VideoStore::updateContentSize(double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height))
        return;
    if (m_contentWidth != width || m_contentHeight != height) {
        m_contentWidth = width;
        m_contentHeight = height;
        Q_EMIT contentSizeChanged();
    }
    calculateContainerSize();
}

void VideoStore::setLandscapeFullWidth(bool fullWidth)
{
    if (m_landscapeFullWidth == fullWidth)
        return;
    m_landscapeFullWidth = fullWidth;
    calculateContainerSize();
}

void VideoStore::calculateContainerSize()
{
    if (!(m_contentWidth > 0) || !(m_contentHeight > 0))
        return;
    // While the probe runs, the player's reading of the picture gives the
    // shape (of the new video, not the one before it).
    double dw = 0;
    double dh = 0;
    int fileRotation = 0;
    if (const auto &picture = m_load->playerPicture()) {
        dw = picture->size.width();
        dh = picture->size.height();
        fileRotation = picture->rotation;
    } else if (m_videoInfo) {
        dw = m_videoInfo->width;
        dh = m_videoInfo->height;
        fileRotation = m_videoInfo->rotation;
    } else {
        return;
    }
    if (((fileRotation % 360) + 360) % 180 == 90)
        std::swap(dw, dh);

    const VideoContainerLayout::Container container =
        VideoContainerLayout::fit(m_contentWidth, m_contentHeight, dw, dh, m_rotation, m_landscapeFullWidth);
    setIsPortraitDisplay(container.portrait);
    setContainerSize(container.width, container.height);
    if (!(dw > 0) || !(dh > 0))
        return;

    qCDebug(AppLog::video).noquote()
        << QStringLiteral("calculateContainerSize: videoRotation=%1 userRotation=%2 display=%3x%4 portrait=%5 container=%6x%7")
               .arg(fileRotation)
               .arg(m_rotation)
               .arg(number(dw, 6), number(dh, 6))
               .arg(container.portrait ? 1 : 0)
               .arg(number(m_containerWidth, 6), number(m_containerHeight, 6));
}

void VideoStore::requestGlobalZoom(GlobalZoomAction action, const QString &reason)
{
    if (m_globalZoomAction != action) {
        m_globalZoomAction = action;
        Q_EMIT globalZoomActionChanged();
    }
    ++m_globalZoomRequestID;
    Q_EMIT globalZoomRequested();
    qCInfo(AppLog::general).noquote()
        << QStringLiteral("全局缩放请求（%1）：action=%2").arg(reason, globalZoomActionName(action));
}

void VideoStore::toggleGlobalZoom()
{
    const auto action = (!m_timelineZoomed && !m_waveformZoomed) ? GlobalZoomAction::maximize : GlobalZoomAction::reset;
    requestGlobalZoom(action, QStringLiteral("Shift+Z"));
}

void VideoStore::reportTimelineZoomed(bool zoomed)
{
    if (changeTo(m_timelineZoomed, zoomed))
        Q_EMIT timelineZoomedChanged();
}

void VideoStore::reportWaveformZoomed(bool zoomed)
{
    if (changeTo(m_waveformZoomed, zoomed))
        Q_EMIT waveformZoomedChanged();
}

// ---------------------------------------------------------------------------
// Waveform and thumbnails

void VideoStore::loadWaveform()
{
    // Always the original file: the proxy's audio is re-encoded.
    m_waveform->load(m_videoPath, m_videoInfo);
}

void VideoStore::clearWaveform()
{
    m_waveform->clear();
}

void VideoStore::syncThumbnailSource()
{
    if (m_thumbnailService)
        m_thumbnailService->updateSource(playbackPath());
}

QCoro::Task<std::optional<ThumbnailImage>> VideoStore::requestThumbnail(double seconds)
{
    std::shared_ptr<ThumbnailService> service = m_thumbnailService;
    if (!service)
        co_return std::nullopt;
    auto task = service->thumbnail(seconds, m_rotation);
    co_return co_await std::move(task);
}

// ---------------------------------------------------------------------------
// Setters: each signals only a real change.

void VideoStore::setVideoPath(const QString &v)
{
    if (changeTo(m_videoPath, v))
        Q_EMIT videoPathChanged();
}

void VideoStore::setVideoInfo(const std::optional<VideoInfo> &v)
{
    if (changeTo(m_videoInfo, v))
        Q_EMIT videoInfoChanged();
}

void VideoStore::setIsPlaying(bool v)
{
    if (changeTo(m_isPlaying, v))
        Q_EMIT isPlayingChanged();
}

void VideoStore::setCurrentTime(double v)
{
    if (changeTo(m_currentTime, v))
        Q_EMIT currentTimeChanged();
}

void VideoStore::setDuration(double v)
{
    if (changeTo(m_duration, v))
        Q_EMIT durationChanged();
}

void VideoStore::setRotation(int v)
{
    if (m_rotation == v)
        return;
    m_rotation = v;
    m_player->setRotation(v);
    Q_EMIT rotationChanged();
}

void VideoStore::setVolumeLevel(float v)
{
    if (changeTo(m_volumeLevel, v))
        Q_EMIT volumeLevelChanged();
}

void VideoStore::setVolumeMuted(bool v)
{
    if (changeTo(m_volumeMuted, v))
        Q_EMIT volumeMutedChanged();
}

void VideoStore::dismissLoadFailure() { m_load->dismissLoadFailure(); }

void VideoStore::refuseToOpen(QString path, QString reason)
{
    m_load->refuse(path, reason);
}

void VideoStore::setProxyVideoPath(const std::optional<QString> &v)
{
    if (changeTo(m_proxyVideoPath, v))
        Q_EMIT proxyVideoPathChanged();
}

void VideoStore::setIsUsingProxy(bool v)
{
    if (changeTo(m_isUsingProxy, v))
        Q_EMIT isUsingProxyChanged();
}

void VideoStore::setIsGeneratingProxy(bool v)
{
    if (changeTo(m_isGeneratingProxy, v))
        Q_EMIT isGeneratingProxyChanged();
}

void VideoStore::setContainerSize(double w, double h)
{
    if (m_containerWidth == w && m_containerHeight == h)
        return;
    m_containerWidth = w;
    m_containerHeight = h;
    Q_EMIT containerSizeChanged();
}

void VideoStore::setIsPortraitDisplay(bool v)
{
    if (changeTo(m_isPortraitDisplay, v))
        Q_EMIT isPortraitDisplayChanged();
}
