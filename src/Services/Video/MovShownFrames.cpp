#include "Services/Video/MovShownFrames.h"

#include "Services/MovBoxes.h"


#include <algorithm>
#include <cmath>
#include <limits>

namespace MovShownFrames {

namespace {

using namespace MovBoxes;

// Run-length entries of a sample table: `count` samples each with `value`.
struct Run {
    quint32 count = 0;
    qint64 value = 0;
};

// The runs of "stts" (durations) or "ctts" (composition offsets); none when
// the box does not hold the entries it says.
std::optional<QList<Run>> runs(const QByteArray &data, const Box &box, bool signedValues)
{
    if (box.content + 8 > box.end)
        return std::nullopt;
    const bool version1 = data.at(box.content) == 1;
    const quint32 count = read32(data, box.content + 4);
    const qsizetype entries = box.content + 8;
    if (qsizetype(count) > (box.end - entries) / 8)
        return std::nullopt;
    QList<Run> result;
    result.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = entries + qsizetype(i) * 8;
        const quint32 value = read32(data, at + 4);
        result.append(Run{read32(data, at), signedValues && version1 ? qint64(qint32(value)) : qint64(value)});
    }
    return result;
}

// The number of samples a track holds, from its sample sizes ("stsz" or
// "stz2"); none when the table claims more samples than the box lists or
// than any index may (MovBoxes::claimsFit). The other tables count samples
// in runs of up to four billion each and cost nothing to inflate: only this
// count is bounded.
std::optional<quint32> sampleCount(const QByteArray &data, const Box &stbl, qint64 fileSize)
{
    if (const std::optional<Box> stsz = child(data, stbl, "stsz")) {
        if (stsz->content + 12 > stsz->end)
            return std::nullopt;
        const quint32 size = read32(data, stsz->content + 4);
        const quint32 count = read32(data, stsz->content + 8);
        if (size == 0 && qint64(count) > (stsz->end - stsz->content - 12) / 4)
            return std::nullopt;
        if (!claimsFit(count, fileSize))
            return std::nullopt;
        return count;
    }
    if (const std::optional<Box> stz2 = child(data, stbl, "stz2")) {
        if (stz2->content + 12 > stz2->end)
            return std::nullopt;
        const int fieldBits = quint8(data.at(stz2->content + 7));
        const quint32 count = read32(data, stz2->content + 8);
        if (fieldBits != 4 && fieldBits != 8 && fieldBits != 16)
            return std::nullopt;
        if (qint64(count) > (stz2->end - stz2->content - 12) * 8 / fieldBits || !claimsFit(count, fileSize))
            return std::nullopt;
        return count;
    }
    return std::nullopt;
}

// Walks the samples of a track in decoding order with their composition
// time (media ticks) and duration, as many as the track holds.
class SampleWalk
{
public:
    SampleWalk(QList<Run> durations, QList<Run> offsets, quint32 count)
        : m_durations(std::move(durations)), m_offsets(std::move(offsets)), m_count(count)
    {
    }

    // False once every sample has been walked.
    bool next()
    {
        if (m_number == m_count || !advance(m_durations, m_durationRun, m_durationLeft))
            return false;
        if (m_started)
            m_decodeTime += m_duration;
        m_started = true;
        m_duration = m_durations.at(m_durationRun).value;
        m_offset = advance(m_offsets, m_offsetRun, m_offsetLeft) ? m_offsets.at(m_offsetRun).value : 0;
        --m_durationLeft;
        if (m_offsetRun < m_offsets.size())
            --m_offsetLeft;
        ++m_number;
        return true;
    }
    quint32 number() const { return m_number; } // 1 for the first sample
    qint64 compositionTime() const { return m_decodeTime + m_offset; }
    qint64 duration() const { return m_duration; }

private:
    // Moves to the run that holds the next sample; false past the last one.
    static bool advance(const QList<Run> &runs, qsizetype &run, quint32 &left)
    {
        if (run < 0) {
            run = 0;
            left = runs.isEmpty() ? 0 : runs.first().count;
        }
        while (left == 0 && run < runs.size()) {
            ++run;
            left = run < runs.size() ? runs.at(run).count : 0;
        }
        return run < runs.size();
    }

    QList<Run> m_durations;
    QList<Run> m_offsets;
    quint32 m_count = 0;
    qsizetype m_durationRun = -1;
    quint32 m_durationLeft = 0;
    qsizetype m_offsetRun = -1;
    quint32 m_offsetLeft = 0;
    bool m_started = false;
    quint32 m_number = 0;
    qint64 m_decodeTime = 0;
    qint64 m_duration = 0;
    qint64 m_offset = 0;
};

std::optional<Span> videoSpan(const QByteArray &data, const Box &trak, quint32 movieScale, qint64 fileSize)
{
    const std::optional<EditList> list = editList(data, trak);
    const quint32 mediaScale = mediaTimeScale(data, trak);
    const std::optional<Box> stbl = descendant(data, trak, {"mdia", "minf", "stbl"});
    if (!list || mediaScale == 0 || !stbl)
        return std::nullopt;
    // Empty edits, then the one edit that shows the samples.
    quint64 empty = 0;
    std::optional<Edit> shown;
    for (const Edit &edit : list->edits) {
        if (shown || edit.rate != 0x10000)
            return std::nullopt;
        if (edit.mediaTime < 0)
            empty += edit.duration;
        else
            shown = edit;
    }
    if (!shown || shown->duration == 0)
        return std::nullopt;

    const std::optional<quint32> samplesHeld = sampleCount(data, *stbl, fileSize);
    const std::optional<Box> stts = child(data, *stbl, "stts");
    const std::optional<QList<Run>> durations = stts ? runs(data, *stts, false) : std::nullopt;
    if (!durations || !samplesHeld)
        return std::nullopt;
    std::optional<QList<Run>> offsets = QList<Run>();
    if (const std::optional<Box> ctts = child(data, *stbl, "ctts"))
        offsets = runs(data, *ctts, true);
    if (!offsets)
        return std::nullopt;
    // Sample numbers of the keyframes, ascending; every sample without the table.
    std::optional<QList<quint32>> keyframes;
    if (const std::optional<Box> stss = child(data, *stbl, "stss")) {
        if (stss->content + 8 > stss->end)
            return std::nullopt;
        const quint32 count = read32(data, stss->content + 4);
        if (qsizetype(count) > (stss->end - stss->content - 8) / 4)
            return std::nullopt;
        keyframes = QList<quint32>();
        keyframes->reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i)
            keyframes->append(read32(data, stss->content + 8 + qsizetype(i) * 4));
    }

    const qint64 mediaStart = shown->mediaTime;
    const qint64 mediaEnd = mediaStart + qint64(std::llround(double(shown->duration) * mediaScale / movieScale));
    Span span;
    span.start = double(empty) / movieScale;
    constexpr qint64 none = std::numeric_limits<qint64>::max();
    qint64 firstShown = none;
    qint64 firstKeyframe = none;
    qsizetype nextKeyframe = 0;
    SampleWalk samples(*durations, *offsets, *samplesHeld);
    while (samples.next()) {
        const qint64 time = samples.compositionTime();
        // A frame that starts inside the shown edit is shown; one that starts
        // before it is hidden, even if it lasts into it.
        if (time < mediaStart) {
            span.hidesBefore = true;
            continue;
        }
        if (time >= mediaEnd) {
            span.hidesAfter = true;
            continue;
        }
        firstShown = std::min(firstShown, time);
        bool keyframe = !keyframes;
        if (keyframes) {
            while (nextKeyframe < keyframes->size() && keyframes->at(nextKeyframe) < samples.number())
                ++nextKeyframe;
            keyframe = nextKeyframe < keyframes->size() && keyframes->at(nextKeyframe) == samples.number();
        }
        if (keyframe)
            firstKeyframe = std::min(firstKeyframe, time);
    }
    if (firstShown == none)
        return std::nullopt;
    // ffmpeg (and so mpv) shows the first frame shown at the edit's start,
    // even when the edit begins between two frames: every time moves with it.
    const auto onMovieClock = [&](qint64 time) { return span.start + double(time - firstShown) / mediaScale; };
    span.end = onMovieClock(mediaEnd);
    span.firstShownKeyframe =
        firstKeyframe == none ? std::numeric_limits<double>::infinity() : onMovieClock(firstKeyframe);
    return span;
}

} // namespace

std::optional<Span> fromMovie(const QByteArray &moov, qint64 fileSize)
{
    const QList<Box> top = children(moov, 0, moov.size());
    if (top.size() != 1 || top.first().type != "moov")
        return std::nullopt;
    const Box &movie = top.first();
    // Fragments carry samples outside this index.
    if (child(moov, movie, "mvex"))
        return std::nullopt;
    const std::optional<Box> mvhd = child(moov, movie, "mvhd");
    const std::optional<Field> movieLength = mvhd ? movieDuration(moov, *mvhd) : std::nullopt;
    const quint32 movieScale = movieLength ? read32(moov, movieLength->at - 4) : 0;
    if (movieScale == 0)
        return std::nullopt;
    std::optional<Box> video;
    for (const Box &trak : children(moov, movie.content, movie.end)) {
        if (trak.type != "trak" || handlerType(moov, trak) != "vide")
            continue;
        if (video)
            return std::nullopt; // which one plays is the player's choice
        video = trak;
    }
    return video ? videoSpan(moov, *video, movieScale, fileSize) : std::nullopt;
}

std::optional<Span> read(const QString &path)
{
    const std::optional<MovieFile> read = readMovieFile(path);
    return read ? fromMovie(read->movie.moov, read->fileSize) : std::nullopt;
}

} // namespace MovShownFrames
