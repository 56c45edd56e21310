/*
 * Moves the player between a video's original file and its proxy through the store's setters.
 * Finding a proxy only records its path; adopting a fresh one, or asking for either source,
 * installs that file paused, then re-syncs the thumbnail source and seeks to the store's current
 * time, so the playhead carries over.
 */
#include "Stores/Video/ProxyPlayback.h"

#include "Foundation/AppLog.h"
#include "Services/Video/VideoService.h"
#include "Player/PlayerBackend.h"
#include "Stores/Video/VideoStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString samePathKey(const QString &path)
{
    // The file need not exist and symbolic links are not resolved; only the spelling is evened
    // out, so /v/a/../b.mp4 and /v/b.mp4 give the same key.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void ProxyPlayback::refreshAvailability()
{
    VideoStore &s = m_store;
    // A proxy path already recorded is kept, so the disk is looked at only while none is known.
    if (s.videoPath().isEmpty() || s.proxyVideoPath())
        return;
    const QString proxy = VideoService::proxyVideoPath(s.videoPath());
    if (!QFileInfo(proxy).isFile())
        return;
    s.setProxyVideoPath(proxy);
    qCInfo(AppLog::proxy).noquote() << QStringLiteral("检测到批量生成的代理视频: %1").arg(QFileInfo(proxy).fileName());
}

bool ProxyPlayback::isOpenVideosProxy(const QString &path) const
{
    const QString videoPath = m_store.videoPath();
    return !videoPath.isEmpty() && samePathKey(path) == samePathKey(VideoService::proxyVideoPath(videoPath));
}

void ProxyPlayback::adopt(const QString &path)
{
    VideoStore &s = m_store;
    if (!s.videoPath().isEmpty() && !isOpenVideosProxy(path)) {
        // Made for a video that is no longer open (the user switched while it
        // was being made): generation has ended, but it is not this video's.
        s.setIsGeneratingProxy(false);
        qCInfo(AppLog::proxy).noquote()
            << QStringLiteral("代理视频不属于当前视频，未切换: %1").arg(QFileInfo(path).fileName());
        return;
    }
    s.setProxyVideoPath(path);
    s.setIsUsingProxy(true);
    s.setIsGeneratingProxy(false);
    // With no video open the path and flags are still set, but there is nothing to install or
    // seek.
    if (s.videoPath().isEmpty())
        return;
    switchSource(path);
    s.syncThumbnailSource();
    s.seekTo(s.currentTime());
    qCInfo(AppLog::proxy).noquote() << QStringLiteral("已切换到代理视频播放: %1").arg(QFileInfo(path).fileName());
}

void ProxyPlayback::switchSource(const QString &path)
{
    VideoStore &s = m_store;
    s.installItem(path);
    s.playerBackend().pause();
    s.setIsPlaying(false);
    s.applyVolume();
}

void ProxyPlayback::switchToOriginal()
{
    VideoStore &s = m_store;
    if (!s.isUsingProxy())
        return;
    s.setIsUsingProxy(false);
    if (s.videoPath().isEmpty())
        return;
    switchSource(s.videoPath());
    s.syncThumbnailSource();
    s.seekTo(s.currentTime());
    qCInfo(AppLog::proxy).noquote() << QStringLiteral("已切换回原视频播放");
}

void ProxyPlayback::switchToProxy()
{
    VideoStore &s = m_store;
    // The disk is not searched here: the proxy's path must already be recorded, as
    // refreshAvailability and adopt do.
    if (s.isUsingProxy() || !s.proxyVideoPath())
        return;
    if (s.videoPath().isEmpty())
        return; // nothing to play it for
    const QString proxy = *s.proxyVideoPath();
    switchSource(proxy);
    s.setIsUsingProxy(true);
    s.syncThumbnailSource();
    s.seekTo(s.currentTime());
    qCInfo(AppLog::proxy).noquote() << QStringLiteral("已切换到代理视频播放: %1").arg(QFileInfo(proxy).fileName());
}
