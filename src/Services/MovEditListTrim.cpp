#include "Services/MovEditListTrim.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

namespace MovEditListTrim {

namespace {

// A box inside a buffer: its type, where it starts, where its content starts
// and where it ends.
struct Box {
    QByteArray type;
    qsizetype start = 0;
    qsizetype content = 0;
    qsizetype end = 0;
};

quint32 read32(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

quint64 read64(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint64>(data.constData() + at);
}

void write32(QByteArray &data, qsizetype at, quint32 value)
{
    qToBigEndian<quint32>(value, data.data() + at);
}

void write64(QByteArray &data, qsizetype at, quint64 value)
{
    qToBigEndian<quint64>(value, data.data() + at);
}

// The boxes in [begin, end); none after the first one whose size does not fit,
// so a damaged file is read no further than it can be trusted.
QList<Box> children(const QByteArray &data, qsizetype begin, qsizetype end)
{
    QList<Box> boxes;
    qsizetype at = begin;
    while (at + 8 <= end) {
        quint64 size = read32(data, at);
        qsizetype header = 8;
        if (size == 1) {
            if (at + 16 > end)
                break;
            size = read64(data, at + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(header) || size > quint64(end - at))
            break;
        boxes.append(Box{data.mid(at + 4, 4), at, at + header, at + qsizetype(size)});
        at += qsizetype(size);
    }
    return boxes;
}

std::optional<Box> child(const QByteArray &data, const Box &parent, const char *type)
{
    for (const Box &box : children(data, parent.content, parent.end)) {
        if (box.type == type)
            return box;
    }
    return std::nullopt;
}

// Where a full box's duration field lies (after version and flags) and whether
// it is 64 bits wide; none when the box is too short for its version.
struct Field {
    qsizetype at = 0;
    bool wide = false;

    quint64 read(const QByteArray &data) const { return wide ? read64(data, at) : read32(data, at); }
    void write(QByteArray &data, quint64 value) const
    {
        if (wide)
            write64(data, at, value);
        else
            write32(data, at, quint32(value));
    }
};

std::optional<Field> durationField(const QByteArray &data, const Box &box, qsizetype offset32, qsizetype offset64)
{
    if (box.content + 4 > box.end)
        return std::nullopt;
    const bool wide = data.at(box.content) == 1;
    const Field field{box.content + (wide ? offset64 : offset32), wide};
    if (field.at + (wide ? 8 : 4) > box.end)
        return std::nullopt;
    return field;
}

// "mvhd": creation, modification, time scale, duration.
std::optional<Field> movieDuration(const QByteArray &data, const Box &mvhd)
{
    return durationField(data, mvhd, 16, 24);
}

// "tkhd": creation, modification, track ID, reserved, duration.
std::optional<Field> trackDuration(const QByteArray &data, const Box &tkhd)
{
    return durationField(data, tkhd, 20, 28);
}

// The handler of a track ("vide", "soun", …) from its "mdia"/"hdlr".
QByteArray handlerType(const QByteArray &data, const Box &trak)
{
    const std::optional<Box> mdia = child(data, trak, "mdia");
    const std::optional<Box> hdlr = mdia ? child(data, *mdia, "hdlr") : std::nullopt;
    if (!hdlr || hdlr->content + 12 > hdlr->end)
        return {};
    return data.mid(hdlr->content + 8, 4);
}

// "mdhd": creation, modification, then the media's time scale.
quint32 mediaTimeScale(const QByteArray &data, const Box &trak)
{
    const std::optional<Box> mdia = child(data, trak, "mdia");
    const std::optional<Box> mdhd = mdia ? child(data, *mdia, "mdhd") : std::nullopt;
    if (!mdhd)
        return 0;
    const std::optional<Field> duration = durationField(data, *mdhd, 16, 24);
    return duration ? read32(data, duration->at - 4) : 0;
}

struct Edit {
    quint64 duration = 0; // movie ticks
    qint64 mediaTime = 0; // media ticks; -1: nothing shown (an empty edit)
    quint32 rate = 0x10000;
};

enum class TrackOutcome { trimmed, fits, startsLate, notTrimmable };

// Keeps of one track's edit list what it shows in [from, to) (movie ticks),
// and sets its header's duration to match. The list only shrinks, so it is
// written into its own box; the entries it no longer has are zeroed past its
// count.
TrackOutcome trimTrack(QByteArray &data, const Box &trak, double exactFrom, quint64 from, quint64 to,
                       quint32 movieScale)
{
    const std::optional<Box> edts = child(data, trak, "edts");
    const std::optional<Box> elst = edts ? child(data, *edts, "elst") : std::nullopt;
    const quint32 mediaScale = mediaTimeScale(data, trak);
    if (!elst || elst->content + 8 > elst->end || mediaScale == 0)
        return TrackOutcome::notTrimmable;
    const bool wide = data.at(elst->content) == 1;
    const qsizetype entrySize = wide ? 20 : 12;
    const quint32 count = read32(data, elst->content + 4);
    const qsizetype entries = elst->content + 8;
    if (count == 0 || qsizetype(count) > (elst->end - entries) / entrySize)
        return TrackOutcome::notTrimmable;
    QList<Edit> edits;
    quint64 total = 0;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = entries + qsizetype(i) * entrySize;
        Edit edit;
        edit.duration = wide ? read64(data, at) : read32(data, at);
        edit.mediaTime = wide ? qint64(read64(data, at + 8)) : qint64(qint32(read32(data, at + 4)));
        edit.rate = read32(data, at + (wide ? 16 : 8));
        // A duration of 0 leaves the length to the samples (a fragmented
        // file); a rate other than 1 (a dwell, a speed change) is no list a
        // stream copy writes.
        if (edit.duration == 0 || edit.rate != 0x10000)
            return TrackOutcome::notTrimmable;
        edits.append(edit);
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

    quint64 keptTotal = 0;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const qsizetype at = entries + i * entrySize;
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
    write32(data, elst->content + 4, quint32(kept.size()));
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

Outcome trimFile(const QString &path, double skipSeconds, double lengthSeconds, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return Outcome::notTrimmable;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return fail(file.errorString());
    const qint64 fileSize = file.size();
    qint64 at = 0;
    while (at + 8 <= fileSize) {
        if (!file.seek(at))
            return fail(file.errorString());
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return fail(file.errorString());
        quint64 size = read32(header, 0);
        if (size == 1) {
            if (header.size() < 16)
                return Outcome::notTrimmable;
            size = read64(header, 8);
        } else if (size == 0) {
            size = quint64(fileSize - at);
        }
        if (size < 8 || size > quint64(fileSize - at))
            return Outcome::notTrimmable;
        if (header.mid(4, 4) == "moov") {
            // An index is a small part of the file; a "moov" this large is no
            // index ffmpeg wrote for a segment.
            if (size > quint64(256) * 1024 * 1024)
                return Outcome::notTrimmable;
            if (!file.seek(at))
                return fail(file.errorString());
            QByteArray moov = file.read(qint64(size));
            if (moov.size() != qsizetype(size))
                return fail(file.errorString());
            const Outcome outcome = trimMovie(moov, skipSeconds, lengthSeconds);
            if (outcome != Outcome::trimmed && outcome != Outcome::startsLate)
                return outcome;
            if (!file.seek(at) || file.write(moov) != moov.size() || !file.flush())
                return fail(file.errorString());
            return outcome;
        }
        at += qint64(size);
    }
    return Outcome::notTrimmable;
}

} // namespace MovEditListTrim
