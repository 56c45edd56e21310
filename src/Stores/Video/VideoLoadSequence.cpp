#include "Stores/Video/VideoLoadSequence.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/FormatUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Message.h"
#include "Models/KadrelError.h"
#include "Services/Video/ThumbnailService.h"
#include "Player/PlayerBackend.h"
#include "Services/Video/VideoService.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"

#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <cmath>

namespace {

QString describe(const std::exception &error)
{
    if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error))
        return kadrel->message();
    return QString::fromUtf8(error.what());
}

} // namespace

VideoLoadSequence::VideoLoadSequence(VideoStore &store, Probe probe) : m_store(store), m_probe(std::move(probe))
{
}

VideoLoadSequence::~VideoLoadSequence()
{
    m_token.cancel();
}

void VideoLoadSequence::cancel()
{
    ++m_generation;
    m_token.cancel();
}

void VideoLoadSequence::close()
{
    VideoStore &s = m_store;
    // A load still probing would otherwise reopen the video after it closed.
    if (isLoading()) {
        cancel();
        setIsLoading(false);
    }

    s.playerBackend().pause();
    s.setItemInStore(s.playerBackend().replaceCurrentItem(std::nullopt));
    m_playerPicture.reset();

    s.setVideoPath(QString());
    s.setVideoInfo(std::nullopt);
    s.clearFrames();
    s.setIsPlaying(false);
    s.setCurrentTime(0);
    s.setDuration(0);
    s.setRotation(0);
    setErrorMessage(std::nullopt);
    s.setProxyVideoPath(std::nullopt);
    s.setIsUsingProxy(false);

    s.clearWaveform();

    s.setContainerSize(0, 0);
    s.setIsPortraitDisplay(false);
    s.reportTimelineZoomed(false);
    s.reportWaveformZoomed(false);
}

QCoro::Task<VideoLoadOutcome> VideoLoadSequence::load(QString path)
{
    QPointer<VideoLoadSequence> self(this);

    // A newer load supersedes one still probing: its probe is cancelled and
    // whatever it returns is dropped.
    const quint64 generation = ++m_generation;
    m_token.cancel();
    CancellationToken token;
    m_token = token;

    prepare(path);

    // The player opens the file while ffprobe reads it: the first picture
    // comes as soon as the player has it, not after the probe. A proxy beside
    // the video is what plays.
    const QString proxy = VideoService::proxyVideoPath(path);
    const bool hasProxy = QFileInfo(proxy).isFile();
    m_readyDuration = qQNaN();
    m_playerPicture.reset();
    m_store.installItem(hasProxy ? proxy : path);

    std::optional<VideoInfo> info;
    QString failure;
    try {
        auto task = m_probe(path, token);
        info = co_await std::move(task);
    } catch (const CancellationError &) {
        co_return VideoLoadOutcome::superseded; // by a newer load or by closing
    } catch (const std::exception &error) {
        failure = describe(error);
    }

    if (!self || generation != m_generation)
        co_return VideoLoadOutcome::superseded;

    // A file that probes but holds no picture (sound only, subtitles) is not
    // a video that can be cut.
    if (info && (info->width <= 0 || info->height <= 0)) {
        failure = L10n::text(L10nKeys::Message::playerLoadFailed);
        info.reset();
    }

    if (!info) {
        fail(path, failure);
        co_return VideoLoadOutcome::failed;
    }
    open(*info, hasProxy ? std::optional<QString>(proxy) : std::nullopt);
    m_store.requestFrames(path, *info);
    co_return VideoLoadOutcome::opened;
}

void VideoLoadSequence::prepare(const QString &path)
{
    VideoStore &s = m_store;
    s.setVideoPath(path);

    // The old video must not keep playing under the new path.
    s.playerBackend().pause();
    s.setIsPlaying(false);

    s.setRotation(0);
    s.retireSeeks();
    s.clearFrames();
    s.setProxyVideoPath(std::nullopt);
    s.setIsUsingProxy(false);
    s.clearWaveform();

    setIsLoading(true);
    setErrorMessage(std::nullopt);
    // Until the probe says what the new file is, it has no length and no
    // playhead: the old video's would let a cut land in a file that may turn
    // out not to be a video at all.
    s.setCurrentTime(0);
    s.setDuration(0);
}

void VideoLoadSequence::fail(const QString &path, const QString &failure)
{
    VideoStore &s = m_store;
    // Nothing of the previous video may stay behind under the failed path.
    s.playerBackend().pause();
    s.setItemInStore(s.playerBackend().replaceCurrentItem(std::nullopt));
    m_playerPicture.reset();
    s.setVideoInfo(std::nullopt);
    s.setIsPlaying(false);
    s.setCurrentTime(0);
    s.setDuration(0);
    s.setContainerSize(0, 0);
    s.setIsPortraitDisplay(false);
    if (ThumbnailService *thumbnails = s.thumbnailService())
        thumbnails->updateSource(std::nullopt);
    setErrorMessage(L10n::text(L10nKeys::Message::videoInfoLoadFailed, {failure}));
    qCCritical(AppLog::video).noquote() << QStringLiteral("loadVideo failed: %1").arg(failure);
    // No video stays open under the failed path: nothing can be cut,
    // saved into a data folder or remembered for a file that is not a
    // video. The user is told through loadFailure instead.
    s.setVideoPath(QString());
    setLoadFailure(VideoLoadFailure{QUuid::createUuid(), path, failure});
    setIsLoading(false);
}

void VideoLoadSequence::refuse(const QString &path, const QString &reason)
{
    qCWarning(AppLog::video).noquote() << QStringLiteral("not opened as a video: %1: %2").arg(path, reason);
    setLoadFailure(VideoLoadFailure{QUuid::createUuid(), path, reason});
}

void VideoLoadSequence::open(const VideoInfo &info, const std::optional<QString> &proxy)
{
    VideoStore &s = m_store;
    // From here the probe's size and rotation stand.
    m_playerPicture.reset();
    s.setVideoInfo(info);
    s.setDuration(info.duration);
    s.calculateContainerSize();
    qCInfo(AppLog::video).noquote() << QStringLiteral("videoInfo loaded: %1 %2x%3 %4s")
                                           .arg(info.fileName)
                                           .arg(info.width)
                                           .arg(info.height)
                                           .arg(QString::number(info.duration, 'f', 3));

    // The player's duration, once it knows it, stands over the probed one;
    // the player counts it from its clock's 0 (past the end by its offset),
    // the timeline from the first frame.
    const double playerClockStart = proxy ? 0 : info.playerClockStart + info.playerDurationOffset;
    if (std::isfinite(m_readyDuration) && m_readyDuration - playerClockStart > 0)
        s.setDuration(m_readyDuration - playerClockStart);
    if (proxy) {
        s.setProxyVideoPath(*proxy);
        s.setIsUsingProxy(true);
        qCInfo(AppLog::proxy).noquote() << QStringLiteral("检测到代理视频，切换播放源: %1").arg(QFileInfo(*proxy).fileName());
    }

    s.syncThumbnailSource();
    s.playerBackend().pause();
    s.applyVolume();
    s.setCurrentTime(0);
    s.setIsPlaying(false);

    s.loadWaveform();
    setIsLoading(false);

    // A file cut short behind its index opens as the whole timeline its index
    // gives; only its start plays, and the user is told before cutting it.
    if (info.indexedDataEnd > info.fileSize && s.m_toastStore) {
        s.m_toastStore->show(L10n::text(L10nKeys::Message::videoCutShort,
                                        {info.fileName, FormatUtils::fileSize(info.fileSize),
                                         FormatUtils::fileSize(info.indexedDataEnd)}),
                             ToastStore::failureSeconds, ToastKind::warning);
    }
}

void VideoLoadSequence::playerReady(double itemDuration)
{
    if (!std::isfinite(itemDuration) || !(itemDuration > 0))
        return;
    // While the probe runs its duration is still to come; the player's
    // is applied after it.
    const double durationStart = m_store.playerClockStart() + m_store.playerDurationOffset();
    if (isLoading())
        m_readyDuration = itemDuration;
    else if (itemDuration - durationStart > 0)
        m_store.setDuration(itemDuration - durationStart);
}

void VideoLoadSequence::playerFailed(const QString &error)
{
    VideoStore &s = m_store;
    // The player cannot say why it failed on a file that was deleted or
    // moved away; the path that is gone says it better.
    const QString playing = s.playbackPath().value_or(s.videoPath());
    QString message = error.isEmpty() ? L10n::text(L10nKeys::Message::playerLoadFailed) : error;
    if (!playing.isEmpty() && !QFileInfo::exists(playing))
        message = KadrelError::sourceMissing(playing).message();
    setErrorMessage(message);
    s.setIsPlaying(false);
    qCCritical(AppLog::video).noquote() << QStringLiteral("AVPlayerItem failed: %1").arg(message);
}

void VideoLoadSequence::playerPictureKnown(QSize size, int rotation)
{
    // Only the picture of the file still being probed; once the probe has
    // answered, its size stands.
    if (!isLoading() || size.isEmpty())
        return;
    m_playerPicture = PlayerPicture{size, rotation};
    m_store.calculateContainerSize();
}

void VideoLoadSequence::setIsLoading(bool v)
{
    if (m_isLoading == v)
        return;
    m_isLoading = v;
    Q_EMIT isLoadingChanged();
}

void VideoLoadSequence::setErrorMessage(const std::optional<QString> &v)
{
    if (m_errorMessage == v)
        return;
    m_errorMessage = v;
    Q_EMIT errorMessageChanged();
}

void VideoLoadSequence::setLoadFailure(const std::optional<VideoLoadFailure> &v)
{
    if (m_loadFailure == v)
        return;
    m_loadFailure = v;
    Q_EMIT loadFailureChanged();
}
