#include "Services/Video/MovMediaData.h"

#include "Services/MovBoxes.h"


#include <algorithm>
#include <limits>

namespace MovMediaData {

namespace {

using namespace MovBoxes;

// An index larger than this is not read: opening the file must not wait for it.
constexpr qint64 movieLimit = qint64(64) * 1024 * 1024;

// Where the track's first chunk starts; none for a track without samples or
// whose tables do not fit their boxes.
std::optional<qint64> firstChunk(const QByteArray &data, const Box &trak)
{
    const std::optional<Box> stbl = descendant(data, trak, {"mdia", "minf", "stbl"});
    if (!stbl)
        return std::nullopt;
    const std::optional<Box> stsz = child(data, *stbl, "stsz");
    const std::optional<Box> stz2 = stsz ? std::nullopt : child(data, *stbl, "stz2");
    const std::optional<Box> sizes = stsz ? stsz : stz2;
    if (!sizes || sizes->content + 12 > sizes->end || read32(data, sizes->content + 8) == 0)
        return std::nullopt;
    if (const std::optional<Box> stco = child(data, *stbl, "stco")) {
        if (stco->content + 12 > stco->end || read32(data, stco->content + 4) == 0)
            return std::nullopt;
        return qint64(read32(data, stco->content + 8));
    }
    if (const std::optional<Box> co64 = child(data, *stbl, "co64")) {
        if (co64->content + 16 > co64->end || read32(data, co64->content + 4) == 0)
            return std::nullopt;
        const quint64 offset = read64(data, co64->content + 8);
        return offset > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                     : qint64(offset);
    }
    return std::nullopt;
}

} // namespace

std::optional<Missing> fromMovie(const QByteArray &moov, qint64 moovOffset, qint64 fileSize)
{
    const QList<Box> top = children(moov, 0, moov.size());
    if (top.size() != 1 || top.first().type != "moov")
        return std::nullopt;
    const Box &movie = top.first();
    // Fragments carry their samples with them, outside this index.
    if (child(moov, movie, "mvex"))
        return std::nullopt;
    std::optional<qint64> first;
    for (const Box &trak : children(moov, movie.content, movie.end)) {
        if (trak.type != "trak")
            continue;
        if (const std::optional<qint64> chunk = firstChunk(moov, trak))
            first = std::min(first.value_or(*chunk), *chunk);
    }
    const bool insideIndex = first && *first >= moovOffset && *first < moovOffset + moov.size();
    if (!first || (*first < fileSize && !insideIndex))
        return std::nullopt;
    return Missing{fileSize, *first};
}

std::optional<Missing> missing(const QString &path)
{
    const std::optional<MovieFile> read = readMovieFile(path, movieLimit);
    return read ? fromMovie(read->movie.moov, read->movie.offset, read->fileSize) : std::nullopt;
}

} // namespace MovMediaData
