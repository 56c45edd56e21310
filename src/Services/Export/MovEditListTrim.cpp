#include "Services/Export/MovEditListTrim.h"

#include "Services/Export/WrittenOutput.h"

#include "Services/MovBoxes.h"
#include "Services/MovSampleTable.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace MovEditListTrim {

namespace {

using namespace MovBoxes;

enum class TrackOutcome { trimmed, fits, startsLate, notTrimmable };

// Keeps of one track's edit list what it shows in [from, to) (movie ticks),
// and sets its header's duration to match. The list only shrinks, so it is
// written into its own box; the entries it no longer has are zeroed past its
// count.
TrackOutcome trimTrack(QByteArray &data, const Box &trak, double exactFrom, quint64 from, quint64 to,
                       quint32 movieScale)
{
    const std::optional<EditList> list = editList(data, trak);
    const quint32 mediaScale = mediaTimeScale(data, trak);
    if (!list || list->edits.isEmpty() || mediaScale == 0)
        return TrackOutcome::notTrimmable;
    // An empty edit of no length (as a cut of ours leaves) shows nothing and
    // moves nothing.
    QList<Edit> edits = list->edits;
    edits.removeIf([](const Edit &edit) { return edit.duration == 0 && edit.mediaTime < 0; });
    quint64 total = 0;
    for (const Edit &edit : std::as_const(edits)) {
        // A duration of 0 leaves the length to the samples (a fragmented
        // file); a rate other than 1 (a dwell, a speed change) is no list a
        // stream copy writes.
        if (edit.duration == 0 || edit.rate != 0x10000)
            return TrackOutcome::notTrimmable;
        total += edit.duration;
    }
    if (from == 0 && total <= to)
        return TrackOutcome::fits;

    QList<Edit> kept;
    bool startsLate = false;
    quint64 position = 0;
    for (const Edit &edit : std::as_const(edits)) {
        const quint64 begin = std::max(position, from);
        const quint64 end = std::min(position + edit.duration, to);
        if (begin < end) {
            Edit part = edit;
            part.duration = end - begin;
            if (edit.mediaTime < 0) {
                startsLate = startsLate || begin == from; // nothing to show where the window starts
            } else if (begin > position) {
                // A player shows the frames from the edit's media time on. The
                // muxer rounded the edits before this one to movie ticks (a
                // millisecond), so the time is set a millisecond early: the
                // frame that starts at the window's start is shown, the one
                // before it (a frame lasts far longer) is not.
                const double offset = (exactFrom - double(position)) * mediaScale / movieScale;
                part.mediaTime = edit.mediaTime
                    + std::max<qint64>(0, qint64(std::floor(offset)) - qint64(std::ceil(mediaScale / 1000.0)));
            }
            kept.append(part);
        }
        position += edit.duration;
    }
    if (kept.isEmpty())
        return TrackOutcome::notTrimmable;
    // A list that began with empty edits keeps one, of no length: ffmpeg
    // (5.1) reads a track whose only edit starts past its first samples, when
    // those decode before their time (B-frames), as holding every such sample
    // twice.
    if (kept.first().mediaTime >= 0 && list->edits.first().mediaTime < 0 && kept.size() < list->edits.size())
        kept.prepend(Edit{0, -1, 0x10000});

    quint64 keptTotal = 0;
    const bool wide = list->wide;
    for (qsizetype i = 0; i < list->edits.size(); ++i) {
        const qsizetype at = list->entries + i * list->entrySize;
        const Edit edit = i < kept.size() ? kept.at(i) : Edit{0, 0, 0};
        keptTotal += edit.duration;
        if (wide) {
            write64(data, at, edit.duration);
            write64(data, at + 8, quint64(edit.mediaTime));
        } else {
            write32(data, at, quint32(edit.duration));
            write32(data, at + 4, quint32(qint32(edit.mediaTime)));
        }
        write32(data, at + (wide ? 16 : 8), edit.rate);
    }
    write32(data, list->box.content + 4, quint32(kept.size()));
    if (const std::optional<Box> tkhd = child(data, trak, "tkhd")) {
        if (const std::optional<Field> field = trackDuration(data, *tkhd))
            field->write(data, keptTotal);
    }
    return startsLate ? TrackOutcome::startsLate : TrackOutcome::trimmed;
}

} // namespace

namespace {

Outcome trimMovieInPlace(QByteArray &moov, double skipSeconds, double lengthSeconds)
{
    const QList<Box> top = children(moov, 0, moov.size());
    if (top.size() != 1 || top.first().type != "moov" || !std::isfinite(lengthSeconds) || lengthSeconds <= 0
        || !std::isfinite(skipSeconds) || skipSeconds < 0)
        return Outcome::notTrimmable;
    const Box &movie = top.first();
    // Fragments carry their samples outside this index: not trimmed here.
    if (child(moov, movie, "mvex"))
        return Outcome::notTrimmable;
    const std::optional<Box> mvhd = child(moov, movie, "mvhd");
    const std::optional<Field> movieLength = mvhd ? movieDuration(moov, *mvhd) : std::nullopt;
    if (!movieLength)
        return Outcome::notTrimmable;
    // The time scale stands just before the duration, 32 bits in either version.
    const quint32 timeScale = read32(moov, movieLength->at - 4);
    if (timeScale == 0)
        return Outcome::notTrimmable;
    // The window in movie ticks: it starts on the last tick at or before the
    // skip and ends on the last tick at or before its end. The small allowance keeps a
    // length that is a whole number of ticks from losing one to rounding.
    const double exactFrom = skipSeconds * timeScale;
    const quint64 from = quint64(std::floor(exactFrom + 1e-6));
    const quint64 to = quint64(std::floor((skipSeconds + lengthSeconds) * timeScale + 1e-6));
    if (to <= from)
        return Outcome::notTrimmable;

    bool trimmed = false;
    bool startsLate = false;
    bool fits = false;
    quint64 longestTrack = 0;
    for (const Box &trak : children(moov, movie.content, movie.end)) {
        if (trak.type != "trak")
            continue;
        // A skip moves every stream alike, so every track must take it. The
        // video must end at the window's end; the other tracks end near it
        // ("-t" stops them after the packet that crosses it, and a subtitle
        // or a timecode runs on to its own end): theirs is cut where their
        // edit list allows.
        const bool video = handlerType(moov, trak) == "vide";
        switch (trimTrack(moov, trak, exactFrom, from, to, timeScale)) {
        case TrackOutcome::trimmed: trimmed = true; break;
        case TrackOutcome::startsLate:
            trimmed = true;
            // A sound or a subtitle may well begin after the window's start.
            startsLate = startsLate || video;
            break;
        case TrackOutcome::fits: fits = fits || video; break;
        case TrackOutcome::notTrimmable:
            if (video || skipSeconds > 0)
                return Outcome::notTrimmable;
            break;
        }
        if (const std::optional<Box> tkhd = child(moov, trak, "tkhd")) {
            if (const std::optional<Field> field = trackDuration(moov, *tkhd))
                longestTrack = std::max(longestTrack, field->read(moov));
        }
    }
    if (!trimmed)
        return fits ? Outcome::alreadyFits : Outcome::notTrimmable;
    // The movie lasts as long as its longest track.
    if (longestTrack > 0)
        movieLength->write(moov, longestTrack);
    return startsLate ? Outcome::startsLate : Outcome::trimmed;
}

} // namespace

Outcome trimMovie(QByteArray &moov, double skipSeconds, double lengthSeconds)
{
    // Tracks are cut one after the other: one that cannot be cut after others
    // were must leave the movie as it was.
    QByteArray cut = moov;
    const Outcome outcome = trimMovieInPlace(cut, skipSeconds, lengthSeconds);
    if (outcome == Outcome::trimmed || outcome == Outcome::startsLate)
        moov = std::move(cut);
    return outcome;
}

bool decodeFromFirstSample(QByteArray &moov, qint64 fileSize, Keyframes which)
{
    const QList<Box> top = children(moov, 0, moov.size());
    if (top.size() != 1 || top.first().type != "moov")
        return false;
    bool done = false;
    for (const Box &trak : children(moov, top.first().content, top.first().end)) {
        if (trak.type != "trak" || handlerType(moov, trak) != "vide")
            continue;
        const std::optional<EditList> list = editList(moov, trak);
        const std::optional<MovSampleTable::Track> track = MovSampleTable::read(moov, trak, fileSize);
        const std::optional<Box> stss = descendant(moov, trak, {"mdia", "minf", "stbl", "stss"});
        if (!track || track->held < track->samples.size())
            return false;
        if (!stss || !list)
            continue; // every sample a keyframe, or nothing hidden: nothing to mend
        qint64 shownFrom = 0;
        for (const Edit &edit : list->edits) {
            if (edit.mediaTime >= 0) {
                shownFrom = edit.mediaTime;
                break;
            }
        }
        if (stss->content + 8 > stss->end)
            return false;
        const quint32 count = read32(moov, stss->content + 4);
        const qsizetype entries = stss->content + 8;
        if (qsizetype(count) > (stss->end - entries) / 4)
            return false;
        QList<quint32> kept;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 number = read32(moov, entries + qsizetype(i) * 4);
            const bool hidden = number >= 1 && qsizetype(number) <= track->samples.size()
                && (track->samples.at(number - 1).compositionTime < shownFrom
                    || (which == Keyframes::throughFirstShown
                        && track->samples.at(number - 1).compositionTime == shownFrom));
            if (number == 1 || !hidden)
                kept.append(number);
        }
        if (kept.isEmpty() || kept.first() != 1)
            kept.prepend(1);
        for (quint32 i = 0; i < count; ++i)
            write32(moov, entries + qsizetype(i) * 4, qsizetype(i) < kept.size() ? kept.at(i) : 0);
        write32(moov, stss->content + 4, quint32(std::min<qsizetype>(kept.size(), count)));
        done = true;
    }
    return done;
}

bool decodeOutputFromFirstSample(WrittenOutput &output, QString *error, Keyframes which)
{
    if (!output.movie()) {
        if (error)
            *error = output.errorString();
        return false;
    }
    QByteArray moov = output.movie()->moov;
    return decodeFromFirstSample(moov, output.size(), which) && output.store(std::move(moov), error);
}

bool decodeFileFromFirstSample(const QString &path, QString *error, Keyframes which)
{
    WrittenOutput output = WrittenOutput::open(path);
    return decodeOutputFromFirstSample(output, error, which);
}

Outcome trimOutput(WrittenOutput &output, double skipSeconds, double lengthSeconds, QString *error)
{
    if (!output.movie()) {
        if (error)
            *error = output.errorString();
        return Outcome::notTrimmable;
    }
    QByteArray moov = output.movie()->moov;
    const Outcome outcome = trimMovie(moov, skipSeconds, lengthSeconds);
    if (outcome != Outcome::trimmed && outcome != Outcome::startsLate)
        return outcome;
    if (!output.store(std::move(moov), error))
        return Outcome::notTrimmable;
    return outcome;
}

Outcome trimFile(const QString &path, double skipSeconds, double lengthSeconds, QString *error)
{
    WrittenOutput output = WrittenOutput::open(path);
    return trimOutput(output, skipSeconds, lengthSeconds, error);
}

} // namespace MovEditListTrim
