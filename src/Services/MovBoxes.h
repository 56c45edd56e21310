#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class QFile;

// Reading the boxes of an MP4/MOV index ("moov") held in memory: what the
// edit-list cut (MovEditListTrim) changes and what the player reads of a
// file's edit list (MovShownFrames) are found the same way. Every reader
// stops at the first box whose size does not fit, so a damaged file is read
// no further than it can be trusted.
namespace MovBoxes {

// How much of an index is read, the one bound every reader of one shares: an
// index ("moov") larger than this is not read at all, and the sample tables
// of a track may claim no more samples than an index this large could list
// one by one (a time, a size and a place each, 16 bytes a sample), nor more
// than one sample for every `sampleBytes` bytes of the file: a picture is
// never smaller (a length and the header of its one slice). A table's counts
// cost nothing to write (four billion samples in a few bytes); spread out in
// memory every sample takes tens of bytes, so a file that claims more is
// refused before anything is made of its claims.
constexpr qint64 indexLimit = qint64(64) * 1024 * 1024;
constexpr qint64 sampleLimit = indexLimit / 16;
constexpr qint64 sampleBytes = 8;
// Whether a track of `samples` samples in a file of `fileSize` bytes keeps
// within those bounds.
constexpr bool claimsFit(quint64 samples, qint64 fileSize)
{
    return samples <= quint64(sampleLimit) && fileSize >= 0 && samples <= quint64(fileSize / sampleBytes);
}

// A box inside a buffer: its type, where it starts, where its content starts
// and where it ends.
struct Box {
    QByteArray type;
    qsizetype start = 0;
    qsizetype content = 0;
    qsizetype end = 0;
};

quint32 read32(const QByteArray &data, qsizetype at);
quint64 read64(const QByteArray &data, qsizetype at);
void write32(QByteArray &data, qsizetype at, quint32 value);
void write64(QByteArray &data, qsizetype at, quint64 value);

// The boxes in [begin, end).
QList<Box> children(const QByteArray &data, qsizetype begin, qsizetype end);
std::optional<Box> child(const QByteArray &data, const Box &parent, const char *type);
// The box at the end of a path of types below `parent` ("mdia/minf/stbl").
std::optional<Box> descendant(const QByteArray &data, const Box &parent, const QList<const char *> &path);

// Where a full box's duration field lies (after version and flags) and whether
// it is 64 bits wide.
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

// "mvhd": creation, modification, time scale, duration; none when the box is
// too short for its version. The time scale stands just before the duration.
std::optional<Field> movieDuration(const QByteArray &data, const Box &mvhd);
// "tkhd": creation, modification, track ID, reserved, duration.
std::optional<Field> trackDuration(const QByteArray &data, const Box &tkhd);
// "mdhd" of a track: creation, modification, time scale, duration.
std::optional<Field> mediaDuration(const QByteArray &data, const Box &trak);
// The time scale of a track's media (its samples' clock); 0 when unknown.
quint32 mediaTimeScale(const QByteArray &data, const Box &trak);

// The handler of a track ("vide", "soun", …) from its "mdia"/"hdlr".
QByteArray handlerType(const QByteArray &data, const Box &trak);

// One entry of an edit list.
struct Edit {
    quint64 duration = 0; // movie ticks
    qint64 mediaTime = 0; // media ticks; -1: nothing shown (an empty edit)
    quint32 rate = 0x10000;
};
// Where a track's "elst" keeps its entries.
struct EditList {
    Box box;
    bool wide = false;
    qsizetype entries = 0; // where the first entry starts
    qsizetype entrySize = 0;
    QList<Edit> edits;
};
// A track's edit list; none without one or when it does not fit its box.
std::optional<EditList> editList(const QByteArray &data, const Box &trak);

// The one video track of a "moov" held whole with its header, with the
// movie's time scale (the clock of its edit lists); none for an index of
// fragments (they carry samples outside it), one without a time scale, or
// without exactly one video track (which of several plays is the player's
// choice).
struct SoleVideo {
    Box trak;
    quint32 movieScale = 0;
};
std::optional<SoleVideo> soleVideoTrack(const QByteArray &moov);

// The file's "moov" box, whole with its header, and where it starts; none
// when the file is no MP4/MOV, has no index, or an index larger than
// indexLimit. `error` gets the reason when the file cannot be read.
struct Movie {
    qint64 offset = 0;
    QByteArray moov;
};
std::optional<Movie> readMovie(QFile &file, QString *error = nullptr);
// How many indexes readMovie has read from a file since the program began:
// what the tests count the reads of one file's index by.
quint64 moviesRead();

// The same of the regular file at `path` (a pipe or a device is not opened:
// it would wait for a writer), with the file's size.
struct MovieFile {
    Movie movie;
    qint64 fileSize = 0;
};
std::optional<MovieFile> readMovieFile(const QString &path);

// Whether the regular file at `path` starts with its index: its top-level
// boxes follow one another to its very end, each of the size it gives, with
// the "moov" before the "mdat" and nothing but free space ("free", "skip",
// "wide") between them. A muxer whose index outgrew the room it kept for it
// before the samples writes over their start and leaves no such file.
bool indexLeadsSamples(const QString &path);
// The same of a file open for reading.
bool indexLeadsSamples(QFile &file);

} // namespace MovBoxes
