/*
 * Finds boxes and fields of an MP4/MOV index, in memory and on disk. In memory, children() is the
 * one walker: child(), descendant() and the readers of durations, handlers and edit lists build on
 * it and return positions counted from the start of the buffer, which hold only for that buffer
 * and its present layout. On disk, fileBoxAt() reads one top-level header at a time, and
 * readMovie() and indexLeadsSamples() step from box to box by seeking, so sample data is never
 * loaded. The only shared state is the atomic count of indexes read.
 */
#include "Services/MovBoxes.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <atomic>

namespace MovBoxes {

// Like the three functions below, it checks no bounds: the caller makes sure that the whole value
// lies inside the data.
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

QList<Box> children(const QByteArray &data, qsizetype begin, qsizetype end)
{
    QList<Box> boxes;
    qsizetype at = begin;
    while (at + 8 <= end) {
        quint64 size = read32(data, at);
        qsizetype header = 8;
        if (size == 1) {
            // A size of 1 means that the real size follows the type as 64 bits, which makes the
            // header 16 bytes long.
            if (at + 16 > end)
                break;
            size = read64(data, at + 8);
            header = 16;
        } else if (size == 0) {
            // A size of 0 means that the box reaches to the end of the range.
            size = quint64(end - at);
        }
        // A size smaller than the header could keep the loop from advancing. Comparing unsigned,
        // before the conversion to qsizetype, also stops a huge 64-bit size from turning negative.
        if (size < quint64(header) || size > quint64(end - at))
            break;
        // A box at 100 with size 24 has its content at 108 and ends at 124, where the next one
        // starts.
        boxes.append(Box{data.mid(at + 4, 4), at, at + header, at + qsizetype(size)});
        at += qsizetype(size);
    }
    return boxes;
}

// The first match wins when several boxes share the type.
std::optional<Box> child(const QByteArray &data, const Box &parent, const char *type)
{
    for (const Box &box : children(data, parent.content, parent.end)) {
        if (box.type == type)
            return box;
    }
    return std::nullopt;
}

std::optional<Box> descendant(const QByteArray &data, const Box &parent, const QList<const char *> &path)
{
    // An empty path gives the parent itself.
    std::optional<Box> box = parent;
    for (const char *type : path) {
        box = child(data, *box, type);
        if (!box)
            return std::nullopt;
    }
    return box;
}

namespace {

std::optional<Field> durationField(const QByteArray &data, const Box &box, qsizetype offset32, qsizetype offset64)
{
    if (box.content + 4 > box.end)
        return std::nullopt;
    // The first content byte is the version; 1 means 64-bit times and duration, and other values
    // are read as the 32-bit layout.
    const bool wide = data.at(box.content) == 1;
    const Field field{box.content + (wide ? offset64 : offset32), wide};
    if (field.at + (wide ? 8 : 4) > box.end)
        return std::nullopt;
    return field;
}

} // namespace

std::optional<Field> movieDuration(const QByteArray &data, const Box &mvhd)
{
    // Version and flags (4), two times (4 or 8 each) and the time scale (4) come first: 4+4+4+4 =
    // 16, or 4+8+8+4 = 24.
    return durationField(data, mvhd, 16, 24);
}

std::optional<Field> trackDuration(const QByteArray &data, const Box &tkhd)
{
    // The track ID and a reserved field stand where the time scale would be, 4 bytes more: 20 or
    // 28.
    return durationField(data, tkhd, 20, 28);
}

std::optional<Field> mediaDuration(const QByteArray &data, const Box &trak)
{
    const std::optional<Box> mdhd = descendant(data, trak, {"mdia", "mdhd"});
    return mdhd ? durationField(data, *mdhd, 16, 24) : std::nullopt;
}

quint32 mediaTimeScale(const QByteArray &data, const Box &trak)
{
    const std::optional<Field> duration = mediaDuration(data, trak);
    // The time scale fills the 4 bytes before the duration, so a duration that fits its box
    // vouches for the scale too.
    return duration ? read32(data, duration->at - 4) : 0;
}

QByteArray handlerType(const QByteArray &data, const Box &trak)
{
    const std::optional<Box> hdlr = descendant(data, trak, {"mdia", "hdlr"});
    if (!hdlr || hdlr->content + 12 > hdlr->end)
        return {};
    // The type follows version and flags and one more 32-bit field, at bytes 8 to 11 of the
    // content.
    return data.mid(hdlr->content + 8, 4);
}

std::optional<EditList> editList(const QByteArray &data, const Box &trak)
{
    const std::optional<Box> elst = descendant(data, trak, {"edts", "elst"});
    if (!elst || elst->content + 8 > elst->end)
        return std::nullopt;
    EditList list;
    list.box = *elst;
    list.wide = data.at(elst->content) == 1;
    // Duration, media time and a 32-bit rate: 8+8+4 bytes, or 4+4+4.
    list.entrySize = list.wide ? 20 : 12;
    list.entries = elst->content + 8;
    const quint32 count = read32(data, elst->content + 4);
    // Checked before the loop reads by this count. With 24 bytes of 12-byte entries a count of 2
    // passes and 3 is refused; dividing the room avoids multiplying an unchecked count.
    if (qsizetype(count) > (elst->end - list.entries) / list.entrySize)
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = list.entries + qsizetype(i) * list.entrySize;
        Edit edit;
        edit.duration = list.wide ? read64(data, at) : read32(data, at);
        // The step through qint32 keeps the sign: 0xFFFFFFFF becomes -1, the empty edit, and not
        // 4294967295.
        edit.mediaTime = list.wide ? qint64(read64(data, at + 8)) : qint64(qint32(read32(data, at + 4)));
        edit.rate = read32(data, at + (list.wide ? 16 : 8));
        list.edits.append(edit);
    }
    return list;
}

std::optional<SoleVideo> soleVideoTrack(const QByteArray &moov)
{
    const QList<Box> top = children(moov, 0, moov.size());
    // The buffer must hold a single top-level box, so positions in it start with the header of
    // "moov" at 0.
    if (top.size() != 1 || top.first().type != "moov")
        return std::nullopt;
    const Box &movie = top.first();
    if (child(moov, movie, "mvex"))
        return std::nullopt;
    const std::optional<Box> mvhd = child(moov, movie, "mvhd");
    const std::optional<Field> movieLength = mvhd ? movieDuration(moov, *mvhd) : std::nullopt;
    // The time scale stands just before the duration, 32 bits in either version.
    const quint32 movieScale = movieLength ? read32(moov, movieLength->at - 4) : 0;
    if (movieScale == 0)
        return std::nullopt;
    std::optional<SoleVideo> video;
    for (const Box &trak : children(moov, movie.content, movie.end)) {
        if (trak.type != "trak" || handlerType(moov, trak) != "vide")
            continue;
        if (video)
            return std::nullopt;
        video = SoleVideo{trak, movieScale};
    }
    return video;
}

namespace {

// Relaxed order is enough, as the count guards no other data.
std::atomic<quint64> moviesReadSoFar{0};

// A box of the file's top level: its type and its size (to the file's end
// for a size of 0).
struct FileBox {
    QByteArray type;
    quint64 size = 0;
    bool toEnd = false;
};

// The top-level box that starts at `at`; none when its header cannot be read
// (`readFailed` then says whether the file refused) or its size does not fit.
std::optional<FileBox> fileBoxAt(QFile &file, qint64 at, qint64 fileSize, bool *readFailed)
{
    *readFailed = false;
    if (at + 8 > fileSize)
        return std::nullopt;
    if (!file.seek(at)) {
        *readFailed = true;
        return std::nullopt;
    }
    // Sixteen bytes cover both header forms in one read. A last box of 8 to 15 bytes gives fewer,
    // which is fine unless its size is 1.
    const QByteArray header = file.read(16);
    if (header.size() < 8) {
        *readFailed = true;
        return std::nullopt;
    }
    FileBox box{header.mid(4, 4), read32(header, 0), false};
    if (box.size == 1) {
        if (header.size() < 16)
            return std::nullopt;
        box.size = read64(header, 8);
    } else if (box.size == 0) {
        box.size = quint64(fileSize - at);
        box.toEnd = true;
    }
    // A returned box is at least 8 bytes and ends within the file, so the loops that add its size
    // advance and stay in range.
    if (box.size < 8 || box.size > quint64(fileSize - at))
        return std::nullopt;
    return box;
}

} // namespace

std::optional<Movie> readMovie(QFile &file, QString *error)
{
    // Only read failures set the error text; a file without a usable index returns none and leaves
    // it untouched.
    const auto fail = [&file, error] {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    };
    const qint64 fileSize = file.size();
    qint64 at = 0;
    while (at + 8 <= fileSize) {
        bool readFailed = false;
        const std::optional<FileBox> box = fileBoxAt(file, at, fileSize, &readFailed);
        if (!box)
            return readFailed ? fail() : std::nullopt;
        if (box->type == "moov") {
            // Tested before the read, so a large claimed size allocates nothing.
            if (box->size > quint64(indexLimit))
                return std::nullopt;
            if (!file.seek(at))
                return fail();
            moviesReadSoFar.fetch_add(1, std::memory_order_relaxed);
            Movie movie{at, file.read(qint64(box->size))};
            // A short read counts as a failure, so callers never get a partial index.
            if (movie.moov.size() != qsizetype(box->size))
                return fail();
            return movie;
        }
        at += qint64(box->size);
    }
    return std::nullopt;
}

quint64 moviesRead()
{
    return moviesReadSoFar.load(std::memory_order_relaxed);
}

std::optional<MovieFile> readMovieFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Movie> movie = readMovie(file);
    if (!movie)
        return std::nullopt;
    return MovieFile{std::move(*movie), file.size()};
}

bool indexLeadsSamples(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return indexLeadsSamples(file);
}

bool indexLeadsSamples(QFile &file)
{
    const qint64 fileSize = file.size();
    bool indexSeen = false;
    bool samplesSeen = false;
    qint64 at = 0;
    // Unlike the loop in readMovie(), this one goes on while a single byte is left: 1 to 7 stray
    // bytes at the end hold no header and make the answer false.
    while (at < fileSize) {
        bool readFailed = false;
        const std::optional<FileBox> box = fileBoxAt(file, at, fileSize, &readFailed);
        // A size of 0 (to the end) is allowed only of the samples, the last box.
        if (!box || (box->toEnd && box->type != "mdat"))
            return false;
        if (box->type == "moov") {
            // Refuses a second index as well as one that comes after samples.
            if (indexSeen || samplesSeen)
                return false;
            indexSeen = true;
        } else if (box->type == "mdat") {
            if (!indexSeen)
                return false;
            samplesSeen = true;
        } else if (indexSeen && !samplesSeen && box->type != "free" && box->type != "skip" && box->type != "wide") {
            // Other box types are refused only between the index and the first samples; before the
            // index and after the samples they may stand.
            return false;
        }
        at += qint64(box->size);
    }
    return indexSeen && samplesSeen;
}

} // namespace MovBoxes
