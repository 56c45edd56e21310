/*
 * Tells which part of a video track its edit list shows, and whether the file holds frames hidden
 * on either side of it. read takes the track from the index cache and fromMovie walks a "moov" box
 * for it; both hand it to fromTrack, which sorts the samples by composition time.
 */
#include "Services/Video/MovShownFrames.h"

#include "Services/MovIndexCache.h"

#include <algorithm>
#include <limits>

namespace MovShownFrames {

std::optional<Span> fromMovie(const QByteArray &moov, qint64 fileSize)
{
    const std::optional<MovSampleTable::VideoTrack> video = MovSampleTable::soleVideo(moov, fileSize);
    return video ? fromTrack(*video) : std::nullopt;
}

std::optional<Span> fromTrack(const MovSampleTable::VideoTrack &video)
{
    const MovSampleTable::Track &track = video.track;
    const std::optional<MovSampleTable::Presentation> &shown = video.presentation;
    // Only an edit list hides frames.
    if (!shown || !shown->edited || !shown->firstShown)
        return std::nullopt;
    Span span;
    span.start = shown->emptyLength;
    span.end = shown->movieTime(shown->mediaEnd);
    constexpr qint64 none = std::numeric_limits<qint64>::max();
    // Samples are stored in decoding order, so the earliest shown keyframe is found as a minimum.
    qint64 firstKeyframe = none;
    // The samples the file holds: those its tables list past its end were
    // never written, and hide nothing.
    for (qsizetype n = 0; n < track.held; ++n) {
        const MovSampleTable::Sample &sample = track.samples.at(n);
        // This test comes first, so a sample that fails shows() below can be counted as lying
        // after the span.
        if (sample.compositionTime < shown->mediaStart)
            span.hidesBefore = true;
        else if (!shown->shows(sample.compositionTime))
            span.hidesAfter = true;
        else if (sample.sync)
            firstKeyframe = std::min(firstKeyframe, sample.compositionTime);
    }
    // The marker for "none" must not go through movieTime, which would make an ordinary time of
    // it.
    span.firstShownKeyframe =
        firstKeyframe == none ? std::numeric_limits<double>::infinity() : shown->movieTime(firstKeyframe);
    return span;
}

std::optional<Span> read(const QString &path)
{
    const std::shared_ptr<const MovIndexCache::Index> index = MovIndexCache::read(path);
    return index && index->video ? fromTrack(*index->video) : std::nullopt;
}

} // namespace MovShownFrames
