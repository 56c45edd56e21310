/*
 * Works out from a movie's index where its tracks' sample bytes begin and end, and compares that
 * range with the file's real size. A path goes through the index cache to fromMovie, which asks
 * trackData for each track's range and merges the ranges into one Holding. trackData joins three
 * tables: chunk offsets, samples per chunk and sample sizes, the last through SampleSizes. Each
 * table's claimed count is checked against its box before its entries are read, because the reads
 * that follow do no checking of their own.
 */
#include "Services/Video/MovMediaData.h"

#include "Services/MovBoxes.h"
#include "Services/MovIndexCache.h"

#include <algorithm>
#include <limits>

namespace MovMediaData {

namespace {

using namespace MovBoxes;

// One track's samples as its tables place them.
struct TrackData {
    quint32 samples = 0;
    qint64 firstChunk = 0;
    qint64 dataEnd = 0;
};

// The sizes of a track's samples ("stsz", or the compact "stz2").
class SampleSizes
{
public:
    static std::optional<SampleSizes> of(const QByteArray &data, const Box &stbl)
    {
        SampleSizes sizes;
        if (const std::optional<Box> stsz = child(data, stbl, "stsz")) {
            if (stsz->content + 12 > stsz->end)
                return std::nullopt;
            // A size other than zero here holds for all samples and no table follows; zero means
            // one entry per sample. "stz2" has no such field, so m_constant stays 0 for it.
            sizes.m_constant = read32(data, stsz->content + 4);
            sizes.m_count = read32(data, stsz->content + 8);
            sizes.m_bits = 32;
            sizes.m_box = *stsz;
        } else if (const std::optional<Box> stz2 = child(data, stbl, "stz2")) {
            if (stz2->content + 12 > stz2->end)
                return std::nullopt;
            sizes.m_bits = quint8(data.at(stz2->content + 7));
            sizes.m_count = read32(data, stz2->content + 8);
            sizes.m_box = *stz2;
            if (sizes.m_bits != 4 && sizes.m_bits != 8 && sizes.m_bits != 16)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        // Keeps bytes() inside the box: with 4-bit entries, 10 bytes of table have room for 10 * 8
        // / 4 = 20 samples, and a count of 21 is refused. A constant size needs no table, so its
        // count goes unchecked here.
        if (sizes.m_constant == 0 && qint64(sizes.m_count) > (sizes.m_box.end - sizes.m_box.content - 12) * 8 / sizes.m_bits)
            return std::nullopt;
        return sizes;
    }

    quint32 count() const { return m_count; }
    // The bytes of `n` samples from sample `first` (counted from 0).
    quint64 bytes(const QByteArray &data, quint32 first, quint32 n) const
    {
        if (m_constant != 0)
            return quint64(m_constant) * n;
        quint64 total = 0;
        for (quint32 i = first; i < first + n; ++i) {
            // Two 4-bit entries share a byte, the earlier in the high half: sample 3 starts at bit
            // 12, so it is the low half of the table's byte 1.
            const qsizetype bit = qsizetype(i) * m_bits;
            const qsizetype at = m_box.content + 12 + bit / 8;
            if (m_bits == 32)
                total += read32(data, at);
            else if (m_bits == 16)
                total += (quint32(uchar(data.at(at))) << 8) | uchar(data.at(at + 1));
            else if (m_bits == 8)
                total += uchar(data.at(at));
            else
                total += (uchar(data.at(at)) >> (bit % 8 == 0 ? 4 : 0)) & 0x0f;
        }
        return total;
    }

private:
    Box m_box;
    quint32 m_constant = 0;
    quint32 m_count = 0;
    int m_bits = 32;
};

// Where the track's samples lie: its first chunk, and where the bytes of the
// chunk that reaches furthest end; none for a track without samples or
// whose tables do not fit their boxes. Only chunks the table lists are walked,
// and a size table's samples no further than it lists them.
std::optional<TrackData> trackData(const QByteArray &data, const Box &trak)
{
    const std::optional<Box> stbl = descendant(data, trak, {"mdia", "minf", "stbl"});
    if (!stbl)
        return std::nullopt;
    const std::optional<SampleSizes> sizes = SampleSizes::of(data, *stbl);
    std::optional<Box> offsets = child(data, *stbl, "stco");
    const bool wide = !offsets;
    if (!offsets)
        offsets = child(data, *stbl, "co64");
    const std::optional<Box> stsc = child(data, *stbl, "stsc");
    if (!sizes || sizes->count() == 0 || !offsets || offsets->content + 8 > offsets->end)
        return std::nullopt;
    const qsizetype entrySize = wide ? 8 : 4;
    const quint32 chunks = read32(data, offsets->content + 4);
    // chunkAt relies on this bound. Dividing the room by the entry size avoids a product that
    // could overflow.
    if (chunks == 0 || qint64(chunks) > (offsets->end - offsets->content - 8) / entrySize)
        return std::nullopt;
    const auto chunkAt = [&](quint32 chunk) {
        const qsizetype at = offsets->content + 8 + qsizetype(chunk) * entrySize;
        const quint64 offset = wide ? read64(data, at) : read32(data, at);
        // A 64-bit offset too large for qint64 is capped, so it still counts as past the file's
        // end instead of turning negative.
        return offset > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                     : qint64(offset);
    };
    TrackData track;
    track.samples = sizes->count();
    track.firstChunk = chunkAt(0);
    track.dataEnd = track.firstChunk;
    // Without a usable "stsc" the chunks' lengths are unknown: dataEnd stays at the first chunk's
    // start, which still tells whether the data begins inside the file.
    if (!stsc || stsc->content + 8 > stsc->end)
        return track;
    const quint32 runs = read32(data, stsc->content + 4);
    if (qint64(runs) > (stsc->end - stsc->content - 8) / 12)
        return track;
    quint32 next = 0; // the first sample of the chunk
    // Each run holds from its first chunk up to the next run's. With 5 chunks, 10 samples and runs
    // (chunk 1, 3 each) and (chunk 4, 2 each), chunks 1 to 3 take 9 samples, chunk 4 takes the
    // last one and chunk 5 is not reached.
    for (quint32 run = 0; run < runs && next < sizes->count(); ++run) {
        const qsizetype at = stsc->content + 8 + qsizetype(run) * 12;
        const quint32 firstChunk = read32(data, at);
        const quint32 perChunk = read32(data, at + 4);
        // Chunks are numbered from 1, so the last run ends before chunks + 1.
        const quint32 endChunk = run + 1 < runs ? read32(data, at + 12) : chunks + 1;
        // Runs out of order or past the chunk list end the walk, but what was measured so far is
        // kept.
        if (firstChunk == 0 || endChunk < firstChunk || endChunk > chunks + 1)
            break;
        for (quint32 chunk = firstChunk; chunk < endChunk && next < sizes->count(); ++chunk) {
            const quint32 held = std::min(perChunk, sizes->count() - next);
            const quint64 bytes = sizes->bytes(data, next, held);
            const qint64 offset = chunkAt(chunk - 1);
            // Compares with the room left above the offset, since adding first could overflow.
            const qint64 end = bytes > quint64(std::numeric_limits<qint64>::max() - offset)
                ? std::numeric_limits<qint64>::max()
                : offset + qint64(bytes);
            // Chunks need not lie in the file in table order, so the furthest end counts, not the
            // last.
            track.dataEnd = std::max(track.dataEnd, end);
            next += held;
        }
    }
    return track;
}

} // namespace

std::optional<Holding> fromMovie(const QByteArray &moov, qint64 moovOffset, qint64 fileSize)
{
    const QList<Box> top = children(moov, 0, moov.size());
    if (top.size() != 1 || top.first().type != "moov")
        return std::nullopt;
    const Box &movie = top.first();
    // Fragments carry their samples with them, outside this index.
    if (child(moov, movie, "mvex"))
        return std::nullopt;
    std::optional<Holding> holding;
    for (const Box &trak : children(moov, movie.content, movie.end)) {
        if (trak.type != "trak")
            continue;
        const std::optional<TrackData> track = trackData(moov, trak);
        if (!track)
            continue;
        // Seeded from the first usable track; a zero default would win every minimum below.
        if (!holding)
            holding = Holding{fileSize, track->firstChunk, track->dataEnd};
        holding->firstSample = std::min(holding->firstSample, track->firstChunk);
        holding->dataEnd = std::max(holding->dataEnd, track->dataEnd);
        // Only the video's samples are read one by one; a sound's may be
        // single PCM frames, tens of thousands a second.
        if (handlerType(moov, trak) == "vide" && !claimsFit(track->samples, fileSize))
            holding->claimsTooMany = true;
    }
    if (!holding)
        return std::nullopt;
    // Sample offsets count from the file's start, as moovOffset does: with a 400-byte index at
    // 600, a first sample at 700 points into the index itself.
    const bool insideIndex = holding->firstSample >= moovOffset && holding->firstSample < moovOffset + moov.size();
    holding->missing = holding->firstSample >= fileSize || insideIndex;
    return holding;
}

std::optional<Holding> read(const QString &path)
{
    const std::shared_ptr<const MovIndexCache::Index> index = MovIndexCache::read(path);
    return index ? fromMovie(index->file.movie.moov, index->file.movie.offset, index->file.fileSize) : std::nullopt;
}

} // namespace MovMediaData
