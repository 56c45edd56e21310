/*
 * Holds the state of one open video and drives the player, the probe, the waveform engine and the
 * thumbnail service from it. Loading installs the file in the player at once while the probe reads
 * it, then publishes the probe's result or clears the store. Transport, seeking, volume and
 * rotation act on the player and mirror the outcome in members that listeners follow by signals.
 * Answers that come late are matched against a load generation, a scrub generation, a waveform job
 * number or the item number, so one meant for a replaced video is dropped.
 */
#include "Stores/VideoStore.h"

#include "Infrastructure/AppLog.h"
#include "Infrastructure/CancellationError.h"
#include "Infrastructure/FileDialogService.h"
#include "Infrastructure/KadrelError.h"
#include "Infrastructure/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nPlatformKeys.h"
#include "Services/ThumbnailService.h"
#include "Services/VideoService.h"
#include "Services/WaveformEngine.h"
#include "Stores/ConfigStore.h"
#include "Stores/QtSaveDelayTimer.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// A KadrelError supplies its message as a QString; for other exceptions what() is read as UTF-8.
QString describe(const std::exception &error)
{
    if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error))
        return kadrel->message();
    return QString::fromUtf8(error.what());
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Makes two spellings of one path comparable: /a/b/../v.mp4 and /a/v.mp4 give the same key. This
// is work on the text only, so symbolic links are not resolved.
QString samePathKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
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

// Wraps the service in a probe function; the lambda holds the shared pointer, so the service lives
// at least as long as the probe.
VideoStore::VideoStore(std::shared_ptr<VideoService> videoService, std::unique_ptr<PlayerBackend> player,
                       Options options, QObject *parent)
    : VideoStore(
          [videoService](QString path, CancellationToken token) -> QCoro::Task<VideoInfo> {
              return videoService->videoInfo(std::move(path), std::move(token));
          },
          std::move(player), std::move(options), parent)
{
}

VideoStore::VideoStore(VideoProbe probe, std::unique_ptr<PlayerBackend> player, Options options, QObject *parent)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_player(std::move(player))
    , m_fileDialogs(options.fileDialogs)
    , m_scrubTimer(std::move(options.scrubTimer))
{
    init();
}

// Brings the player to a known state (paused, full volume, not muted, not turned) before its
// signals are connected, so the handlers see reports only from then on.
void VideoStore::init()
{
    if (!m_scrubTimer)
        m_scrubTimer = std::make_unique<QtSaveDelayTimer>();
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
        // A seek or a drag under way owns the playhead, so the end of playback moves it only when
        // neither is active.
        if (!m_isSeekInFlight && !m_isScrubbing)
            setCurrentTime(lastFrameTime());
    });
}

VideoStore::~VideoStore()
{
    // Both background jobs are told to stop first; their coroutines check a QPointer after the
    // await before they use the store.
    m_loadToken.cancel();
    m_waveformToken.cancel();
    if (m_scrubTimer)
        m_scrubTimer->stop();
    // The player goes first, so nothing it emits while closing reaches a store
    // that is half gone.
    m_player->disconnect(this);
    m_player.reset();
}

void VideoStore::attach(std::shared_ptr<WaveformEngine> waveformEngine)
{
    m_waveformEngine = std::move(waveformEngine);
}

void VideoStore::attach(std::shared_ptr<ThumbnailService> thumbnailService)
{
    m_thumbnailService = std::move(thumbnailService);
}

void VideoStore::attach(ConfigStore *configStore)
{
    m_configStore = configStore;
}

// ---------------------------------------------------------------------------
// Loading and sources

std::optional<QString> VideoStore::playbackPath() const
{
    // The proxy counts only when it is both known and in use; otherwise the original is played,
    // and an empty path gives nullopt.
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
        // A handler, when one is set, takes over the opening and also gets the bare file name;
        // without one the store loads the path itself.
        if (self->m_openChosenVideo) {
            self->m_openChosenVideo(path, QFileInfo(path).fileName());
            return;
        }
        // A QCoro task starts at once and runs on after its handle is destroyed, so dropping the
        // handle does not stop the load.
        QCoro::Task<VideoLoadOutcome> detached = self->loadVideo(path);
        Q_UNUSED(detached);
    });
}

// Works in two halves around one co_await. The first clears the state of the old video and
// installs the new file; the second publishes the probe's answer or empties the store. During the
// await the store may be destroyed or another load may start, so the second half begins by
// checking both.
QCoro::Task<VideoLoadOutcome> VideoStore::loadVideo(QString path)
{
    QPointer<VideoStore> self(this);

    // A newer load supersedes one still probing: its probe is cancelled and
    // whatever it returns is dropped.
    const quint64 generation = ++m_loadGeneration;
    m_loadToken.cancel();
    CancellationToken token;
    m_loadToken = token;

    setVideoPath(path);

    // The old video must not keep playing under the new path.
    m_player->pause();
    setIsPlaying(false);

    setRotation(0);
    cancelScrubFinalize();
    setIsScrubbing(false);
    ++m_scrubGeneration; // completions of the old video's seeks are retired
    m_isSeekInFlight = false;
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    setProxyVideoPath(std::nullopt);
    setIsUsingProxy(false);
    clearWaveform();

    // Must be raised before installItem(): onItemStatus() and onPictureSizeKnown() go by this flag
    // to decide whether a report belongs to the time before the probe's answer.
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    // Until the probe says what the new file is, it has no length and no
    // playhead: the old video's would let a cut land in a file that may turn
    // out not to be a video at all.
    setCurrentTime(0);
    setDuration(0);

    // The player opens the file while ffprobe reads it: the first picture
    // comes as soon as the player has it, not after the probe. A proxy beside
    // the video is what plays.
    const QString proxy = VideoService::proxyVideoPath(path);
    const bool hasProxy = QFileInfo(proxy).isFile();
    // NaN means that the player has not reported a length yet; the finite check after the probe
    // relies on it.
    m_readyDurationWhileLoading = qQNaN();
    m_playerPictureWhileLoading.reset();
    installItem(hasProxy ? proxy : path);

    std::optional<VideoInfo> info;
    QString failure;
    try {
        auto task = m_probe(path, token);
        info = co_await std::move(task);
    } catch (const CancellationError &) {
        co_return VideoLoadOutcome::superseded; // by a newer load or by closing
    } catch (const std::exception &error) {
        // Only a local is written here, because whether the store still exists is checked after
        // this block.
        failure = describe(error);
    }

    // If load 1 wakes up after load 2 has raised the counter, 1 differs from 2 and it leaves
    // without touching the state load 2 has set. closeVideo() raises the counter too, with the
    // same effect.
    if (!self || generation != self->m_loadGeneration)
        co_return VideoLoadOutcome::superseded;

    // A file that probes but holds no picture (sound only, subtitles) is not
    // a video that can be cut.
    if (info && (info->width <= 0 || info->height <= 0)) {
        failure = L10n::text(L10nKeys::Message::playerLoadFailed);
        info.reset();
    }

    if (!info) {
        // Nothing of the previous video may stay behind under the failed path.
        m_player->pause();
        m_itemInStore = m_player->replaceCurrentItem(std::nullopt);
        m_playerPictureWhileLoading.reset();
        setVideoInfo(std::nullopt);
        setIsPlaying(false);
        setCurrentTime(0);
        setDuration(0);
        setContainerSize(0, 0);
        setIsPortraitDisplay(false);
        if (m_thumbnailService)
            m_thumbnailService->updateSource(std::nullopt);
        setErrorMessage(L10n::text(L10nKeys::Message::videoInfoLoadFailed, {failure}));
        qCCritical(AppLog::video).noquote() << QStringLiteral("loadVideo failed: %1").arg(failure);
        // No video stays open under the failed path: nothing can be cut,
        // saved into a data folder or remembered for a file that is not a
        // video. The user is told through loadFailure instead.
        setVideoPath(QString());
        // The new id tells this failure from an earlier one with the same path and text.
        setLoadFailure(VideoLoadFailure{QUuid::createUuid(), path, failure});
        setIsLoading(false);
        co_return VideoLoadOutcome::failed;
    }

    // From here the probe's size and rotation stand.
    m_playerPictureWhileLoading.reset();
    setVideoInfo(info);
    // The probed length goes in first as the fallback. If the probe says 60.0 and the player has
    // already reported 59.96, the latter replaces it below; a player report that comes after
    // loading is applied by onItemStatus().
    setDuration(info->duration);
    calculateContainerSize();
    qCInfo(AppLog::video).noquote() << QStringLiteral("videoInfo loaded: %1 %2x%3 %4s")
                                           .arg(info->fileName)
                                           .arg(info->width)
                                           .arg(info->height)
                                           .arg(number(info->duration, 3));

    // The player's duration, once it knows it, stands over the probed one.
    if (std::isfinite(m_readyDurationWhileLoading) && m_readyDurationWhileLoading > 0)
        setDuration(m_readyDurationWhileLoading);
    // The proxy has been in the player since before the probe, so only the path and the flag are
    // brought into line and nothing is installed again.
    if (hasProxy) {
        setProxyVideoPath(proxy);
        setIsUsingProxy(true);
        qCInfo(AppLog::proxy).noquote() << QStringLiteral("检测到代理视频，切换播放源: %1").arg(QFileInfo(proxy).fileName());
    }

    // Has to follow the proxy flags, since playbackPath() reads them to choose the file for the
    // thumbnails.
    syncThumbnailSource();
    m_player->pause();
    applyVolume();
    setCurrentTime(0);
    setIsPlaying(false);

    // Needs the new m_videoInfo in place, as the start and length of the audio are taken from it.
    loadWaveform();
    // Lowered last, so whoever reacts to the end of loading finds length, size, source and
    // playhead already set.
    setIsLoading(false);
    co_return VideoLoadOutcome::opened;
}

// The player returns a number for the installed item. Its signals carry that number, which lets
// the handlers tell the current item from one that was replaced.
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
        // An unusable length is skipped, which leaves the probed one standing.
        if (!std::isfinite(itemDuration) || !(itemDuration > 0))
            break;
        // While the probe runs its duration is still to come; the player's
        // is applied after it.
        if (m_isLoading)
            m_readyDurationWhileLoading = itemDuration;
        else
            setDuration(itemDuration);
        break;
    case PlayerBackend::ItemStatus::failed: {
        // The player cannot say why it failed on a file that was deleted or
        // moved away; the path that is gone says it better.
        const QString playing = playbackPath().value_or(m_videoPath);
        // The message is chosen in order of precision: a missing file overrides the player's own
        // text, and the general text is used only when the player gave none.
        QString message = error.isEmpty() ? L10n::text(L10nKeys::Message::playerLoadFailed) : error;
        if (!playing.isEmpty() && !QFileInfo::exists(playing))
            message = KadrelError::sourceMissing(playing).message();
        setErrorMessage(message);
        setIsPlaying(false);
        qCCritical(AppLog::video).noquote() << QStringLiteral("AVPlayerItem failed: %1").arg(message);
        break;
    }
    case PlayerBackend::ItemStatus::unknown:
        break;
    }
}

void VideoStore::onPictureSizeKnown(quint64 item, QSize size, int rotation)
{
    // Only the picture of the file still being probed; once the probe has
    // answered, its size stands.
    if (item == 0 || item != m_itemInStore || !m_isLoading || size.isEmpty())
        return;
    // Kept apart from m_videoInfo so the layout can take the new shape before the probe answers;
    // loadVideo() drops it when the probe's figures take over.
    m_playerPictureWhileLoading = PlayerPicture{size, rotation};
    calculateContainerSize();
}

void VideoStore::closeVideo()
{
    // A load still probing would otherwise reopen the video after it closed.
    if (m_isLoading) {
        // Raising the counter drops the probe's answer even if the probe finishes in spite of its
        // cancelled token.
        ++m_loadGeneration;
        m_loadToken.cancel();
        setIsLoading(false);
    }

    m_player->pause();
    m_itemInStore = m_player->replaceCurrentItem(std::nullopt);
    m_playerPictureWhileLoading.reset();

    setVideoPath(QString());
    setVideoInfo(std::nullopt);
    setIsPlaying(false);
    setCurrentTime(0);
    setDuration(0);
    setRotation(0);
    setErrorMessage(std::nullopt);
    setProxyVideoPath(std::nullopt);
    setIsUsingProxy(false);

    clearWaveform();

    setContainerSize(0, 0);
    setIsPortraitDisplay(false);
    // With both zoom flags down, the next toggleGlobalZoom() asks to maximize rather than to
    // reset.
    reportTimelineZoomed(false);
    reportWaveformZoomed(false);
}

void VideoStore::refreshProxyAvailability()
{
    if (m_videoPath.isEmpty() || m_proxyVideoPath)
        return;
    const QString proxy = VideoService::proxyVideoPath(m_videoPath);
    if (!QFileInfo(proxy).isFile())
        return;
    // Only records that a proxy exists. The current source plays on until switchToProxyVideo() is
    // called.
    setProxyVideoPath(proxy);
    qCInfo(AppLog::proxy).noquote() << QStringLiteral("检测到批量生成的代理视频: %1").arg(QFileInfo(proxy).fileName());
}

// Compares with the place where the open video's proxy belongs; whether a file exists there is not
// looked at. With no video open the answer is false.
bool VideoStore::isOpenVideosProxy(const QString &path) const
{
    return !m_videoPath.isEmpty() && samePathKey(path) == samePathKey(VideoService::proxyVideoPath(m_videoPath));
}

void VideoStore::setProxyVideo(const QString &path)
{
    if (!m_videoPath.isEmpty() && !isOpenVideosProxy(path)) {
        // Made for a video that is no longer open (the user switched while it
        // was being made): generation has ended, but it is not this video's.
        setIsGeneratingProxy(false);
        qCInfo(AppLog::proxy).noquote()
            << QStringLiteral("代理视频不属于当前视频，未切换: %1").arg(QFileInfo(path).fileName());
        return;
    }
    // Path and flag are set before the thumbnail sync below, because playbackPath() yields the
    // proxy only when both are in place.
    setProxyVideoPath(path);
    setIsUsingProxy(true);
    setIsGeneratingProxy(false);
    if (m_videoPath.isEmpty())
        return;
    sourceSwitch(path);
    syncThumbnailSource();
    // The stored playhead outlives the change of source and is carried to the new item here: at
    // 42.5 seconds in the original, the proxy is sent to 42.5 seconds too.
    seekTo(m_currentTime);
    qCInfo(AppLog::proxy).noquote() << QStringLiteral("已切换到代理视频播放: %1").arg(QFileInfo(path).fileName());
}

void VideoStore::markGeneratingProxy()
{
    setIsGeneratingProxy(true);
}

void VideoStore::markProxyGenerationEnded()
{
    setIsGeneratingProxy(false);
}

// Puts another file of the same video into the player and leaves it paused with the store's
// volume. Path, info, length and playhead stay as they are, so the caller has to update the proxy
// flag, sync the thumbnails and seek back to the playhead.
void VideoStore::sourceSwitch(const QString &path)
{
    installItem(path);
    m_player->pause();
    setIsPlaying(false);
    applyVolume();
}

void VideoStore::switchToOriginalVideo()
{
    if (!m_isUsingProxy)
        return;
    // The path of the proxy is kept, so switchToProxyVideo() can return to it without searching
    // again.
    setIsUsingProxy(false);
    if (m_videoPath.isEmpty())
        return;
    sourceSwitch(m_videoPath);
    syncThumbnailSource();
    seekTo(m_currentTime);
    qCInfo(AppLog::proxy).noquote() << QStringLiteral("已切换回原视频播放");
}

void VideoStore::switchToProxyVideo()
{
    if (m_isUsingProxy || !m_proxyVideoPath)
        return;
    if (m_videoPath.isEmpty())
        return; // nothing to play it for
    const QString proxy = *m_proxyVideoPath;
    sourceSwitch(proxy);
    setIsUsingProxy(true);
    syncThumbnailSource();
    seekTo(m_currentTime);
    qCInfo(AppLog::proxy).noquote() << QStringLiteral("已切换到代理视频播放: %1").arg(QFileInfo(proxy).fileName());
}

// ---------------------------------------------------------------------------
// Transport and seeking

qint64 VideoStore::ceilToGrid(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // Rounds up to a whole tick, while the small subtraction keeps rounding noise from adding one.
    // Were the timescale 600, 1.001 seconds would give 600.6 and so 601, but a product of
    // 300.0000001 would stay at 300.
    return qint64(std::ceil(seconds * double(PlayerBackend::timescale) - 0.000001));
}

// Gives the start of the last frame, the furthest point a seek may reach. For 10 seconds at 25
// frames per second, 10 * 25 - 1 is 249, and 249 / 25 is 9.96. The small addition keeps a noisy
// 248.9999999 from being floored to 248.
double VideoStore::lastFrameTime() const
{
    const double rate = m_videoInfo ? m_videoInfo->frameRate : 0;
    // Without a usable frame rate, or with a length of one frame or less, the duration itself is
    // the limit. The negated comparisons also catch NaN.
    if (!(rate > 0) || !std::isfinite(rate) || !(m_duration * rate > 1))
        return m_duration;
    // The frames stand on a grid from 0; the last begins a frame before the end.
    const double index = std::floor((m_duration * rate - 1) + 1e-6);
    return index / rate;
}

// The upper bound is the last frame, not the length: in a clip of 10 seconds at 25 frames per
// second, 12 becomes 9.96 and -3 becomes 0. NaN is handled first, since the comparisons would turn
// it into the last frame.
double VideoStore::clampTime(double seconds) const
{
    if (std::isnan(seconds))
        return 0;
    return std::max(0.0, std::min(lastFrameTime(), seconds));
}

void VideoStore::onPeriodicTime(double seconds)
{
    // During a drag or a running seek the playhead already shows the target; a report from the
    // player would pull it back to where playback was.
    if (m_isScrubbing || m_isSeekInFlight || !std::isfinite(seconds) || m_itemInStore == 0)
        return;
    // While the length is unknown there is no last frame to stop at, so the time passes unchanged.
    setCurrentTime(m_duration > 0 ? std::min(seconds, lastFrameTime()) : seconds);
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
    // Comes after setIsPlaying(true), because applySpeed() does nothing while the store counts as
    // paused.
    applySpeed();
}

// A speed chosen while paused stays in m_speedLevel and reaches the player with the next
// togglePlay().
void VideoStore::applySpeed()
{
    if (m_isPlaying)
        m_player->setRate(currentSpeed());
}

// Does nothing when already paused, not even the seek. During a drag it pauses but leaves the
// position to the drag.
void VideoStore::pauseAndSeek(double seconds)
{
    if (!m_isPlaying)
        return;
    m_player->pause();
    setIsPlaying(false);
    if (!m_isScrubbing)
        seekTo(seconds);
}

void VideoStore::seekTo(double seconds)
{
    // With no video (or nothing known of its length) there is nowhere to go.
    if (m_itemInStore == 0 || !(m_duration > 0))
        return;
    const double t = clampTime(seconds);
    // The new number retires completions of earlier seeks. Together with dropping the waiting step
    // and the scrub timer, this makes the jump the only request still in force.
    const quint64 g = ++m_scrubGeneration;
    m_isSeekInFlight = true;
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    cancelScrubFinalize();

    QPointer<VideoStore> self(this);
    // The result passed in is ignored; only the generation decides whether this completion may
    // lower the flags.
    m_player->seek(ceilToGrid(t), PlayerBackend::SeekTolerance::exact, [self, g](bool) {
        if (!self || self->m_scrubGeneration != g)
            return;
        self->m_isSeekInFlight = false;
        self->setIsScrubbing(false);
    });

    // The playhead moves at once instead of waiting for the player, and m_isSeekInFlight keeps
    // periodic reports from overwriting it meanwhile.
    setCurrentTime(t);
    // The signal goes out even when the target equals the playhead and setCurrentTime() stays
    // silent. The count returns to 0 at its maximum because signed overflow is undefined.
    m_seekSequence = m_seekSequence == std::numeric_limits<qint64>::max() ? 0 : m_seekSequence + 1;
    Q_EMIT seekSequenceChanged();
}

// While one step seek runs, later targets overwrite each other and only the newest is sent next:
// steps to 2.00, 2.04 and 2.08 in quick order lead to seeks to 2.00 and 2.08. The playhead still
// shows each step at once. Unlike seekTo(), this leaves m_seekSequence alone.
void VideoStore::stepSeek(double seconds)
{
    if (m_itemInStore == 0 || !(m_duration > 0))
        return;
    const double t = clampTime(seconds);
    cancelScrubFinalize();
    setIsScrubbing(false);
    m_pendingStepSeekTarget = t;
    setCurrentTime(t);
    if (!m_isStepSeekInFlight)
        startPendingStepSeek();
}

void VideoStore::startPendingStepSeek()
{
    if (!m_pendingStepSeekTarget) {
        m_isStepSeekInFlight = false;
        m_isSeekInFlight = false;
        return;
    }
    const double target = *m_pendingStepSeekTarget;
    // Emptied before the seek, so a target found at completion must have arrived after this seek
    // began.
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = true;
    m_isSeekInFlight = true;
    const quint64 g = ++m_scrubGeneration;

    QPointer<VideoStore> self(this);
    m_player->seek(ceilToGrid(target), PlayerBackend::SeekTolerance::exact, [self, g](bool) {
        if (!self || self->m_scrubGeneration != g)
            return;
        // The chain continues from here: a waiting target starts the next seek, and without one
        // m_isSeekInFlight falls, so periodic reports move the playhead again.
        self->m_isStepSeekInFlight = false;
        if (self->m_pendingStepSeekTarget)
            self->startPendingStepSeek();
        else
            self->m_isSeekInFlight = false;
    });
}

void VideoStore::scrub(double seconds)
{
    if (m_itemInStore == 0 || !(m_duration > 0))
        return;
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    // Retires earlier completions; that of a seekTo() would otherwise lower the scrubbing flag in
    // the middle of the drag.
    ++m_scrubGeneration;
    const double t = clampTime(seconds);
    setIsScrubbing(true);
    m_player->seek(ceilToGrid(t), PlayerBackend::SeekTolerance::fast, nullptr);
    setCurrentTime(t);
    // A drag that simply stops moving, without a call to endScrubbing(), is settled by this timer.
    scheduleScrubFinalize();
}

void VideoStore::scheduleScrubFinalize()
{
    // The callback holds a plain pointer to the store, which is why the destructor has to stop the
    // timer.
    m_scrubTimer->start(scrubFinalizeDelay, [this] { finalizeScrubbing(); });
}

void VideoStore::cancelScrubFinalize()
{
    m_scrubTimer->stop();
}

// Reached from the timer and from endScrubbing(). The scrubbing flag stays up until the exact seek
// completes, so a second call before that seeks again and retires the first completion.
void VideoStore::finalizeScrubbing()
{
    if (!m_isScrubbing)
        return;
    cancelScrubFinalize();
    m_pendingStepSeekTarget.reset();
    m_isStepSeekInFlight = false;
    const quint64 g = ++m_scrubGeneration;

    QPointer<VideoStore> self(this);
    m_player->seek(ceilToGrid(clampTime(m_currentTime)), PlayerBackend::SeekTolerance::exact, [self, g](bool) {
        if (!self || self->m_scrubGeneration != g)
            return;
        self->setIsScrubbing(false);
        self->m_isSeekInFlight = false;
    });
}

void VideoStore::endScrubbing()
{
    cancelScrubFinalize();
    finalizeScrubbing();
}

// Turns a configured step into seconds. A missing amount counts as 10, and a missing unit is not
// frames, so the value passes as seconds. With frames of 0.04 seconds, 5 frames make 0.2 seconds.
// When the frame length cannot be found the result is 0, and the callers then seek to the present
// playhead.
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

void VideoStore::fastForward()
{
    std::optional<double> amount;
    std::optional<TimeAdjustmentUnit> unit;
    // Without a config store both values stay empty, which gives the default step of 10 seconds.
    if (m_configStore) {
        const Step step = m_configStore->activeSpeedPreset().fastForward;
        amount = step.amount;
        unit = step.unit;
    }
    seekTo(m_currentTime + configurableAdjustment(amount, unit));
}

void VideoStore::rewind()
{
    std::optional<double> amount;
    std::optional<TimeAdjustmentUnit> unit;
    if (m_configStore) {
        const Step step = m_configStore->activeSpeedPreset().rewind;
        amount = step.amount;
        unit = step.unit;
    }
    seekTo(m_currentTime - configurableAdjustment(amount, unit));
}

void VideoStore::previousFrame()
{
    if (!m_videoInfo)
        return;
    const double frame = TimeUtils::calculateFrameDuration(m_videoInfo->frameRate);
    if (!(frame > 0))
        return;
    // Counts from the stored playhead, which seekTo() moves at once, so quick presses add up
    // without waiting for the player. Before the first frame the clamp holds it at 0.
    seekTo(m_currentTime - frame);
}

void VideoStore::nextFrame()
{
    if (!m_videoInfo)
        return;
    const double frame = TimeUtils::calculateFrameDuration(m_videoInfo->frameRate);
    if (!(frame > 0))
        return;
    // The clamp in seekTo() keeps a step from the last frame on that frame.
    seekTo(m_currentTime + frame);
}

void VideoStore::increaseSpeed()
{
    // The highest level reached here is 9: from 8 it still rises, from 9 the call is ignored.
    if (m_speedLevel > 8)
        return;
    ++m_speedLevel;
    Q_EMIT speedLevelChanged();
    applySpeed();
}

void VideoStore::decreaseSpeed()
{
    // Level 0 is the lowest, so a call at 0 changes and signals nothing.
    if (m_speedLevel < 1)
        return;
    --m_speedLevel;
    Q_EMIT speedLevelChanged();
    applySpeed();
}

void VideoStore::setSpeedLevel(int level)
{
    // A level outside the table of speeds is refused, not moved to the nearest one.
    if (level < 0 || level >= int(speedValues.size()) || level == m_speedLevel)
        return;
    m_speedLevel = level;
    Q_EMIT speedLevelChanged();
    applySpeed();
}

void VideoStore::updateVolume(float level)
{
    // NaN has to be refused here, as it would pass through both min and max unchanged.
    if (std::isnan(level))
        return;
    level = std::min(level, 1.0f);
    setVolumeLevel(std::max(level, 0.0f));
    // Level 0 doubles as mute: -0.2 is stored as 0 and mutes, while 1.5 is stored as 1 and
    // unmutes. The player's own volume is not touched when muting.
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
        // Unmuting at level 0 would still be silent, so the level goes to full.
        if (m_volumeLevel <= 0)
            setVolumeLevel(1.0f);
        m_player->setVolume(m_volumeLevel);
    }
}

// Sends the stored level and mute state to the player again after a new item is installed, so the
// settings carry over a change of source.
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
    // Turning 270 degrees forward equals 90 back and avoids negative angles: 0 becomes 270, and 90
    // becomes 360 % 360, which is 0.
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
    if (m_segmentPause == on)
        return;
    m_segmentPause = on;
    Q_EMIT segmentPauseChanged();
}

void VideoStore::setWaveVisible(bool visible)
{
    if (m_isWaveVisible == visible)
        return;
    m_isWaveVisible = visible;
    Q_EMIT isWaveVisibleChanged();
}

// ---------------------------------------------------------------------------
// Layout and zoom

double VideoStore::landscapePrimaryWidth() const
{
    // A content width of 1010 leaves 1000, of which 650 go to the picture; a width of 10 or less
    // gives 0.
    const double width = m_contentWidth - 10;
    return width > 0 ? width * 0.65 : 0;
}

void VideoStore::updateContentSize(double width, double height)
{
    // A NaN width would differ from itself in the comparison below and signal a change on each
    // call.
    if (!std::isfinite(width) || !std::isfinite(height))
        return;
    if (m_contentWidth != width || m_contentHeight != height) {
        m_contentWidth = width;
        m_contentHeight = height;
        Q_EMIT contentSizeChanged();
    }
    calculateContainerSize();
}

// Works out the picture area from the content size, the shape of the picture and two rotations.
// The rotation stored in the file is applied first and gives the upright shape; the user's turn
// then acts on that. Without a content size or any known picture the last area stays.
void VideoStore::calculateContainerSize()
{
    if (!(m_contentWidth > 0) || !(m_contentHeight > 0))
        return;
    // While the probe runs, the player's reading of the picture gives the
    // shape (of the new video, not the one before it).
    double dw = 0;
    double dh = 0;
    int fileRotation = 0;
    if (m_playerPictureWhileLoading) {
        dw = m_playerPictureWhileLoading->size.width();
        dh = m_playerPictureWhileLoading->size.height();
        fileRotation = m_playerPictureWhileLoading->rotation;
    } else if (m_videoInfo) {
        dw = m_videoInfo->width;
        dh = m_videoInfo->height;
        fileRotation = m_videoInfo->rotation;
    } else {
        return;
    }
    // The added 360 makes a negative remainder positive: -90 gives 270, and 270 % 180 is 90, so
    // the sides are swapped. A picture of 1920x1080 stored with 90 degrees thus counts as
    // 1080x1920.
    if (((fileRotation % 360) + 360) % 180 == 90)
        std::swap(dw, dh);

    if (!(dw > 0) || !(dh > 0)) {
        // No picture size known: no area rather than an infinite one.
        setIsPortraitDisplay(false);
        setContainerSize(0, 0);
        return;
    }

    // For portrait pictures this height sets the size: a content height of 786 leaves 700, and a
    // 1080x1920 picture with aspect 0.5625 becomes 393.75 wide.
    const double availableHeight = m_contentHeight - 76 - 10;
    bool portrait = false;
    double aspect = 0;
    // After a quarter turn by the user the sides change roles: 1920x1080 counts as portrait with
    // aspect 1080 / 1920, or 0.5625. A square picture is treated as landscape either way.
    if (m_rotation % 180 == 90) {
        portrait = dw > dh;
        aspect = dh / dw;
    } else {
        portrait = dw < dh;
        aspect = dw / dh;
    }
    setIsPortraitDisplay(portrait);
    if (portrait)
        setContainerSize(aspect * availableHeight, availableHeight);
    else
        layoutLandscapeContainer(aspect);

    qCDebug(AppLog::video).noquote()
        << QStringLiteral("calculateContainerSize: videoRotation=%1 userRotation=%2 display=%3x%4 portrait=%5 container=%6x%7")
               .arg(fileRotation)
               .arg(m_rotation)
               .arg(number(dw, 6), number(dh, 6))
               .arg(portrait ? 1 : 0)
               .arg(number(m_containerWidth, 6), number(m_containerHeight, 6));
}

// Takes the full width if the height allows it, otherwise the full height. For a content size of
// 1010x800 the limits are 650 wide and min(520, 480) = 480 high: a 16:9 picture fits at about 366
// high, while a square one is cut back to 480x480. A content height of 280 or less leaves no area.
void VideoStore::layoutLandscapeContainer(double aspectRatio)
{
    const double pw = landscapePrimaryWidth();
    const double hmax = std::min(m_contentHeight - 280, m_contentHeight * 0.6);
    if (pw > 0 && hmax > 0 && aspectRatio > 0) {
        const double h = pw / aspectRatio;
        if (hmax >= h)
            setContainerSize(pw, h);
        else
            setContainerSize(aspectRatio * hmax, hmax);
    } else {
        setContainerSize(0, 0);
    }
}

void VideoStore::requestGlobalZoom(GlobalZoomAction action, const QString &reason)
{
    if (m_globalZoomAction != action) {
        m_globalZoomAction = action;
        Q_EMIT globalZoomActionChanged();
    }
    // The number rises with each call, so asking twice for the same action still makes a new
    // request although globalZoomActionChanged stays silent.
    ++m_globalZoomRequestID;
    Q_EMIT globalZoomRequested();
    qCInfo(AppLog::general).noquote()
        << QStringLiteral("全局缩放请求（%1）：action=%2").arg(reason, globalZoomActionName(action));
}

void VideoStore::toggleGlobalZoom()
{
    // One zoomed view is enough to make this a reset; it maximizes only when neither the timeline
    // nor the waveform has reported being zoomed.
    const auto action = (!m_timelineZoomed && !m_waveformZoomed) ? GlobalZoomAction::maximize : GlobalZoomAction::reset;
    requestGlobalZoom(action, QStringLiteral("Shift+Z"));
}

void VideoStore::reportTimelineZoomed(bool zoomed)
{
    if (m_timelineZoomed == zoomed)
        return;
    m_timelineZoomed = zoomed;
    Q_EMIT timelineZoomedChanged();
}

void VideoStore::reportWaveformZoomed(bool zoomed)
{
    if (m_waveformZoomed == zoomed)
        return;
    m_waveformZoomed = zoomed;
    Q_EMIT waveformZoomedChanged();
}

// ---------------------------------------------------------------------------
// Waveform and thumbnails

void VideoStore::loadWaveform()
{
    if (!m_waveformEngine || m_videoPath.isEmpty())
        return;
    // A new job cancels the one before it and takes its own number. Both the token and the number
    // are checked when the samples arrive.
    m_waveformToken.cancel();
    CancellationToken token;
    m_waveformToken = token;
    const quint64 job = ++m_waveformJob;
    const double start = m_videoInfo ? m_videoInfo->audioStartTime : 0;
    const double expected = m_videoInfo ? m_videoInfo->audioDuration : 0;
    // Always the original file: the proxy's audio is re-encoded.
    QCoro::Task<void> detached = runWaveformJob(job, m_videoPath, start, expected, token);
    Q_UNUSED(detached);
}

QCoro::Task<void> VideoStore::runWaveformJob(quint64 job, QString videoPath, double start, double expected,
                                             CancellationToken token)
{
    QPointer<VideoStore> self(this);
    // This share keeps the engine alive through the await, even if attach() replaces it or the
    // store is destroyed.
    std::shared_ptr<WaveformEngine> engine = m_waveformEngine;
    setIsWaveformLoading(true);
    setWaveformError(std::nullopt);

    std::optional<WaveformSamples> samples;
    QString failure;
    try {
        auto task = engine->render(videoPath, start, expected, waveformBucketCount, token);
        samples = co_await std::move(task);
    } catch (const CancellationError &) {
        // Leaves without touching the store, which may be gone or already busy with a newer job.
        co_return;
    } catch (const std::exception &error) {
        failure = describe(error);
    }

    if (!self || token.isCancelled() || job != self->m_waveformJob)
        co_return;
    if (samples) {
        setWaveformSamples(std::move(samples));
        // Success also shows the waveform, which clearWaveform() had hidden during the load.
        setWaveVisible(true);
        setIsWaveformLoading(false);
    } else {
        setWaveformError(failure);
        setIsWaveformLoading(false);
        qCCritical(AppLog::waveform).noquote() << QStringLiteral("loadWaveform 失败: %1").arg(failure);
    }
}

void VideoStore::clearWaveform()
{
    m_waveformToken.cancel();
    ++m_waveformJob;
    setWaveformSamples(std::nullopt);
    setWaveVisible(false);
    // A cancelled job returns without lowering this flag, so it has to be lowered here.
    setIsWaveformLoading(false);
    setWaveformError(std::nullopt);
}

void VideoStore::syncThumbnailSource()
{
    if (m_thumbnailService)
        m_thumbnailService->updateSource(playbackPath());
}

QCoro::Task<std::optional<ThumbnailImage>> VideoStore::requestThumbnail(double seconds)
{
    // The local share keeps the service alive until the picture is ready; with no service attached
    // the answer is empty.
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
    if (m_videoPath == v)
        return;
    m_videoPath = v;
    Q_EMIT videoPathChanged();
}

void VideoStore::setVideoInfo(const std::optional<VideoInfo> &v)
{
    if (m_videoInfo == v)
        return;
    m_videoInfo = v;
    Q_EMIT videoInfoChanged();
}

void VideoStore::setIsPlaying(bool v)
{
    if (m_isPlaying == v)
        return;
    m_isPlaying = v;
    Q_EMIT isPlayingChanged();
}

// The comparison is exact, with no tolerance, so even the smallest move of the playhead is
// signalled.
void VideoStore::setCurrentTime(double v)
{
    if (m_currentTime == v)
        return;
    m_currentTime = v;
    Q_EMIT currentTimeChanged();
}

void VideoStore::setIsScrubbing(bool v)
{
    if (m_isScrubbing == v)
        return;
    m_isScrubbing = v;
    Q_EMIT isScrubbingChanged();
}

void VideoStore::setDuration(double v)
{
    if (m_duration == v)
        return;
    m_duration = v;
    Q_EMIT durationChanged();
}

// Passes the angle on to the player as well, unlike the volume setters, whose callers do that
// themselves. Loading and closing therefore straighten the player's picture just by setting 0.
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
    if (m_volumeLevel == v)
        return;
    m_volumeLevel = v;
    Q_EMIT volumeLevelChanged();
}

void VideoStore::setVolumeMuted(bool v)
{
    if (m_volumeMuted == v)
        return;
    m_volumeMuted = v;
    Q_EMIT volumeMutedChanged();
}

void VideoStore::setIsLoading(bool v)
{
    if (m_isLoading == v)
        return;
    m_isLoading = v;
    Q_EMIT isLoadingChanged();
}

void VideoStore::setErrorMessage(const std::optional<QString> &v)
{
    if (m_errorMessage == v)
        return;
    m_errorMessage = v;
    Q_EMIT errorMessageChanged();
}

void VideoStore::setLoadFailure(const std::optional<VideoLoadFailure> &v)
{
    if (m_loadFailure == v)
        return;
    m_loadFailure = v;
    Q_EMIT loadFailureChanged();
}

// Clears only the failure report; m_errorMessage keeps its text.
void VideoStore::dismissLoadFailure() { setLoadFailure(std::nullopt); }

void VideoStore::setWaveformSamples(std::optional<WaveformSamples> v)
{
    if (m_waveformSamples == v)
        return;
    m_waveformSamples = std::move(v);
    Q_EMIT waveformSamplesChanged();
}

void VideoStore::setIsWaveformLoading(bool v)
{
    if (m_isWaveformLoading == v)
        return;
    m_isWaveformLoading = v;
    Q_EMIT isWaveformLoadingChanged();
}

void VideoStore::setWaveformError(const std::optional<QString> &v)
{
    if (m_waveformError == v)
        return;
    m_waveformError = v;
    Q_EMIT waveformErrorChanged();
}

// Independent of m_isUsingProxy: a proxy can be known while the original plays.
void VideoStore::setProxyVideoPath(const std::optional<QString> &v)
{
    if (m_proxyVideoPath == v)
        return;
    m_proxyVideoPath = v;
    Q_EMIT proxyVideoPathChanged();
}

void VideoStore::setIsUsingProxy(bool v)
{
    if (m_isUsingProxy == v)
        return;
    m_isUsingProxy = v;
    Q_EMIT isUsingProxyChanged();
}

void VideoStore::setIsGeneratingProxy(bool v)
{
    if (m_isGeneratingProxy == v)
        return;
    m_isGeneratingProxy = v;
    Q_EMIT isGeneratingProxyChanged();
}

void VideoStore::setContainerSize(double w, double h)
{
    if (m_containerWidth == w && m_containerHeight == h)
        return;
    // Both sides are written before the single signal, so a listener does not see the new width
    // with the old height.
    m_containerWidth = w;
    m_containerHeight = h;
    Q_EMIT containerSizeChanged();
}

void VideoStore::setIsPortraitDisplay(bool v)
{
    if (m_isPortraitDisplay == v)
        return;
    m_isPortraitDisplay = v;
    Q_EMIT isPortraitDisplayChanged();
}
