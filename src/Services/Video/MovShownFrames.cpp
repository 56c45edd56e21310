#include "Services/Video/MovShownFrames.h"

#include "Services/MovBoxes.h"
#include "Services/MovSampleTable.h"

#include <algorithm>
#include <limits>

namespace MovShownFrames {

std::optional<Span> fromMovie(const QByteArray &moov, qint64 fileSize)
{
    const std::optional<MovBoxes::SoleVideo> video = MovBoxes::soleVideoTrack(moov);
    if (!video)
        return std::nullopt;
    const std::optional<MovSampleTable::Track> track = MovSampleTable::read(moov, video->trak, fileSize);
    if (!track)
        return std::nullopt;
    const std::optional<MovSampleTable::Presentation> shown =
        MovSampleTable::presentation(moov, video->trak, video->movieScale, *track);
    // Only an edit list hides frames.
    if (!shown || !shown->edited || !shown->firstShown)
        return std::nullopt;
    Span span;
    span.start = shown->emptyLength;
    span.end = shown->movieTime(shown->mediaEnd);
    constexpr qint64 none = std::numeric_limits<qint64>::max();
    qint64 firstKeyframe = none;
    // The samples the file holds: those its tables list past its end were
    // never written, and hide nothing.
    for (qsizetype n = 0; n < track->held; ++n) {
        const MovSampleTable::Sample &sample = track->samples.at(n);
        if (sample.compositionTime < shown->mediaStart)
            span.hidesBefore = true;
        else if (!shown->shows(sample.compositionTime))
            span.hidesAfter = true;
        else if (sample.sync)
            firstKeyframe = std::min(firstKeyframe, sample.compositionTime);
    }
    span.firstShownKeyframe =
        firstKeyframe == none ? std::numeric_limits<double>::infinity() : shown->movieTime(firstKeyframe);
    return span;
}

std::optional<Span> read(const QString &path)
{
    const std::optional<MovBoxes::MovieFile> read = MovBoxes::readMovieFile(path);
    return read ? fromMovie(read->movie.moov, read->fileSize) : std::nullopt;
}

} // namespace MovShownFrames
