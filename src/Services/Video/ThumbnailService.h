#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Video/ThumbnailImage.h"
#include "Platform/ToolLocator.h"

#include <QCache>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// Small frame pictures of the file the player shows, for the timeline's hover
// preview. Works in whole seconds: every time within one second gives the same
// picture, taken from the middle of that second by a one-frame ffmpeg run and
// then served from a memory cache (cost width × height × 4 bytes, 128 MiB by
// default). Pictures fit in 640 × 640 (never enlarged) with the file's own
// rotation applied; the player's extra rotation is applied per request.
//
// Every source change starts a new generation: requests still running for an
// earlier source are stopped and their pictures never enter the new cache.
// Must be used from one thread that runs an event loop.
class ThumbnailService
{
public:
    struct Options {
        qint64 cacheCostLimit = qint64(128) * 1024 * 1024;
        // Longest a frame extraction may take before ffmpeg is killed.
        std::chrono::milliseconds frameTimeout{15000};
        // Largest picture side.
        int maxSide = 640;
    };

    explicit ThumbnailService(ToolLocator toolLocator);
    ThumbnailService(ToolLocator toolLocator, Options options);
    ~ThumbnailService();

    // No effect for the current source; otherwise empties the cache and starts a
    // new generation. None removes the source: every request then gives none.
    void updateSource(const std::optional<QString> &path);
    const std::optional<QString> &sourcePath() const { return m_sourcePath; }

    // The picture of the whole second of `seconds` (negative → second 0), turned
    // clockwise by `rotation` degrees. None when there is no source, the second is
    // being made by an earlier request, the frame cannot be made, or the source
    // changed while it was being made. Never throws.
    QCoro::Task<std::optional<ThumbnailImage>> thumbnail(double seconds, int rotation);

    bool isCached(int second) const { return m_cache.contains(second); }
    qint64 cachedCost() const { return m_cache.totalCost(); }
    quint64 generation() const { return m_generation; }

private:
    QCoro::Task<std::optional<ThumbnailImage>> baseThumbnail(double seconds);

    ToolLocator m_toolLocator;
    Options m_options;
    std::optional<QString> m_sourcePath;
    quint64 m_generation = 0;
    CancellationToken m_generationToken;
    QCache<int, ThumbnailImage> m_cache;
    QSet<int> m_inFlight;
};
