/*
 * Turns a time in the current video into a small picture by running ffmpeg once per whole second
 * and keeping the unrotated result in a memory cache. A request first looks in the cache, then at
 * the set of seconds being made, and only then starts a process and suspends. Changing the source
 * while requests are suspended cancels their token and raises the generation number, which each
 * request compares with its own copy on resuming.
 */
#include "Services/Video/ThumbnailService.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/FreedMemory.h"
#include "Planning/ThumbnailFrameCommand.h"
#include "Services/ToolProcess.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// Range checks come before the cast because converting NaN or an out-of-range double to int is
// undefined. 7.9 gives 7; -3 and NaN give 0.
int wholeSecond(double seconds)
{
    if (!(seconds > 0)) // also NaN
        return 0;
    if (seconds >= double(std::numeric_limits<int>::max() - 1))
        return std::numeric_limits<int>::max() - 1;
    return int(seconds);
}

// Capped before narrowing, so that a huge cost cannot turn negative.
int cacheCostOf(const ThumbnailImage &image)
{
    return int(std::min<qint64>(image.cacheCost(), std::numeric_limits<int>::max()));
}

void logFailure(double time, const QString &description)
{
    qCWarning(AppLog::general).noquote() << QStringLiteral("缩略图生成失败 (t=%1):").arg(time, 0, 'f', 6)
                                         << description;
}

} // namespace

ThumbnailService::ThumbnailService(ToolLocator toolLocator) : ThumbnailService(std::move(toolLocator), Options{}) {}

ThumbnailService::ThumbnailService(ToolLocator toolLocator, Options options)
    : m_toolLocator(std::move(toolLocator)), m_options(options)
{
    m_cache.setMaxCost(qsizetype(std::min<qint64>(m_options.cacheCostLimit, std::numeric_limits<int>::max())));
}

ThumbnailService::~ThumbnailService()
{
    m_generationToken.cancel();
}

void ThumbnailService::updateSource(const std::optional<QString> &path)
{
    if (path == m_sourcePath)
        return;
    m_sourcePath = path;
    // Requests of the old source are stopped; their results are dropped anyway.
    m_generationToken.cancel();
    // Running requests hold the cancelled token; new ones need a fresh one.
    m_generationToken = CancellationToken();
    ++m_generation;
    m_cache.clear();
    // Otherwise a second still being made for the old source would be refused for the new one.
    m_inFlight.clear();
    // Up to 128 MiB of pictures were just freed: give them back rather than
    // keep the process at its peak size for the next video.
    FreedMemory::release();
    if (path)
        qCInfo(AppLog::general).noquote() << "缩略图服务数据源更新:" << QFileInfo(*path).fileName();
}

QCoro::Task<std::optional<ThumbnailImage>> ThumbnailService::thumbnail(double seconds, int rotation)
{
    auto making = baseThumbnail(seconds);
    std::optional<ThumbnailImage> image = co_await std::move(making);
    // The cache holds unrotated pictures, so one entry serves every rotation.
    if (!image || rotation % 360 == 0)
        co_return image;
    co_return image->rotatedClockwise(rotation);
}

QCoro::Task<std::optional<ThumbnailImage>> ThumbnailService::baseThumbnail(double seconds)
{
    if (!m_sourcePath)
        co_return std::nullopt;
    const int second = wholeSecond(seconds);
    if (const ThumbnailImage *cached = m_cache.object(second))
        co_return *cached;
    // A duplicate request does not wait for the first; its caller must ask again.
    if (m_inFlight.contains(second))
        co_return std::nullopt;

    // Copied before the first suspension, since updateSource may replace both members meanwhile.
    const quint64 generation = m_generation;
    const CancellationToken token = m_generationToken;
    // For 7.9 seconds the key is 7 and the frame is taken at 7.5.
    const double frameTime = second + 0.5;
    m_inFlight.insert(second);

    ToolProcess::Request request;
    request.program = m_toolLocator.ffmpegURL();
    request.arguments = ThumbnailFrameCommand::arguments(*m_sourcePath, frameTime, m_options.maxSide);
    request.environment = m_toolLocator.environment();
    request.timeout = m_options.frameTimeout;

    std::optional<ThumbnailImage> image;
    QString failure;
    bool stale = false;
    try {
        auto running = ToolProcess::run(std::move(request), token);
        const ToolProcess::Result result = co_await std::move(running);
        if (result.ending == ToolProcess::Ending::timedOut)
            failure = QString::fromLatin1("ffmpeg timed out");
        else if (!result.succeeded())
            failure = QString::fromLatin1("ffmpeg exit status %1").arg(result.exitCode);
        else if (!(image = ThumbnailImage::fromPPM(result.standardOutput)))
            failure = QString::fromLatin1("no frame at this time");
    } catch (const ToolProcess::LaunchError &error) {
        failure = error.description();
    } catch (const CancellationError &) {
        // Tested first below, so a cancelled request returns without reading the service's
        // members.
        stale = true;
    }

    // A request of an earlier source neither touches the new source's state nor
    // hands back a picture of the old file.
    if (stale || generation != m_generation)
        co_return std::nullopt;
    // Removed on failure too, and failures are not cached, so a later request tries again.
    m_inFlight.remove(second);
    if (!image) {
        logFailure(frameTime, failure);
        co_return std::nullopt;
    }
    // QCache owns the copy and deletes it at once if its cost exceeds the limit, so the local
    // image is returned.
    m_cache.insert(second, new ThumbnailImage(*image), cacheCostOf(*image));
    co_return image;
}
