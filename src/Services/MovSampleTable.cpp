#include "Services/MovSampleTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace MovSampleTable {

namespace {

using namespace MovBoxes;

std::atomic<quint64> walksSoFar{0};

// A full box's entry count and where its entries start, when the box holds
// `count` entries of `entrySize` bytes after `header` bytes of its own.
std::optional<std::pair<quint32, qsizetype>> entries(const QByteArray &data, const Box &box, qsizetype header,
                                                     qsizetype entrySize)
{
    const qsizetype first = box.content + header;
    if (first > box.end)
        return std::nullopt;
    const quint32 count = read32(data, first - 4);
    if (qsizetype(count) > (box.end - first) / entrySize)
        return std::nullopt;
    return std::pair{count, first};
}

// Run-length entries ("stts", "ctts"): `count` samples with `value` each,
// spread over `samples` samples; false when they do not cover them all.
bool spread(const QByteArray &data, const Box &box, bool signedValues, QList<Sample> &samples,
            qint64 Sample::*field)
{
    const auto table = entries(data, box, 8, 8);
    if (!table)
        return false;
    const bool version1 = data.at(box.content) == 1;
    qsizetype next = 0;
    for (quint32 i = 0; i < table->first && next < samples.size(); ++i) {
        const qsizetype at = table->second + qsizetype(i) * 8;
        const quint32 count = read32(data, at);
        const quint32 raw = read32(data, at + 4);
        const qint64 value = signedValues && version1 ? qint64(qint32(raw)) : qint64(raw);
        const qsizetype end = std::min<qsizetype>(samples.size(), next + qsizetype(count));
        for (; next < end; ++next)
            samples[next].*field = value;
    }
    return next == samples.size();
}

// The sizes of "stsz", or of the compact "stz2" (4, 8 or 16 bits each); none
// when the table does not hold what it claims or claims more samples than an
// index may (`refusal` then says so).
std::optional<QList<Sample>> sizes(const QByteArray &data, const Box &stbl, qint64 fileSize, Refusal &refusal)
{
    std::optional<Box> table = child(data, stbl, "stsz");
    const bool compact = !table;
    if (compact)
        table = child(data, stbl, "stz2");
    if (!table || table->content + 12 > table->end)
        return std::nullopt;
    // "stsz": a size for every sample, 32 bits each; "stz2": reserved bytes,
    // then the bits of each size.
    const int bits = compact ? quint8(data.at(table->content + 7)) : 32;
    const quint32 constant = compact ? 0 : read32(data, table->content + 4);
    const quint32 count = read32(data, table->content + 8);
    if (bits != 4 && bits != 8 && bits != 16 && bits != 32)
        return std::nullopt;
    if (constant == 0 && qint64(count) > (table->end - table->content - 12) * 8 / bits)
        return std::nullopt;
    // Before the samples are made: one size for every sample costs a few
    // bytes of index for billions of them.
    if (!claimsFit(count, fileSize)) {
        refusal = Refusal::tooManySamples;
        return std::nullopt;
    }
    QList<Sample> samples;
    samples.resize(qsizetype(count));
    const qsizetype first = table->content + 12;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype bit = qsizetype(i) * bits;
        const qsizetype at = first + bit / 8;
        quint32 size = constant;
        if (constant == 0) {
            if (bits == 32)
                size = read32(data, at);
            else if (bits == 16)
                size = (quint32(uchar(data.at(at))) << 8) | uchar(data.at(at + 1));
            else if (bits == 8)
                size = uchar(data.at(at));
            else
                size = (uchar(data.at(at)) >> (bit % 8 == 0 ? 4 : 0)) & 0x0f;
        }
        samples[i].size = size;
    }
    return samples;
}

// Where each sample lies: chunks ("stco", "co64") hold runs of samples
// ("stsc"), one after the other. `dataEnd` gets where the furthest one ends;
// `held`: the samples before the first whose bytes end past the file's end.
bool place(const QByteArray &data, const Box &stbl, QList<Sample> &samples, qint64 fileSize, qint64 &dataEnd,
           qsizetype &held)
{
    held = -1;
    const std::optional<Box> stsc = child(data, stbl, "stsc");
    std::optional<Box> offsets = child(data, stbl, "stco");
    const bool wide = !offsets;
    if (!offsets)
        offsets = child(data, stbl, "co64");
    if (!stsc || !offsets)
        return false;
    const auto chunks = entries(data, *offsets, 8, wide ? 8 : 4);
    const auto runs = entries(data, *stsc, 8, 12);
    if (!chunks || !runs)
        return false;
    qsizetype next = 0;
    for (quint32 run = 0; run < runs->first && next < samples.size(); ++run) {
        const qsizetype at = runs->second + qsizetype(run) * 12;
        const quint32 firstChunk = read32(data, at);
        const quint32 perChunk = read32(data, at + 4);
        const quint32 endChunk = run + 1 < runs->first ? read32(data, at + 12) : chunks->first + 1;
        if (firstChunk == 0 || endChunk < firstChunk || endChunk > chunks->first + 1)
            return false;
        for (quint32 chunk = firstChunk; chunk < endChunk && next < samples.size(); ++chunk) {
            const qsizetype entry = chunks->second + qsizetype(chunk - 1) * (wide ? 8 : 4);
            qint64 offset = wide ? qint64(read64(data, entry)) : qint64(read32(data, entry));
            for (quint32 i = 0; i < perChunk && next < samples.size(); ++i, ++next) {
                if (offset < 0 || offset > std::numeric_limits<qint64>::max() - samples[next].size)
                    return false;
                if (held < 0 && offset + samples[next].size > fileSize)
                    held = next;
                samples[next].offset = offset;
                offset += samples[next].size;
                dataEnd = std::max(dataEnd, offset);
            }
        }
    }
    if (held < 0)
        held = next;
    return next == samples.size();
}

// The format of the first sample description and its configuration box.
void describe(const QByteArray &data, const Box &stbl, Track &track)
{
    const std::optional<Box> stsd = child(data, stbl, "stsd");
    if (!stsd || stsd->content + 8 > stsd->end)
        return;
    const QList<Box> descriptions = children(data, stsd->content + 8, stsd->end);
    if (descriptions.isEmpty())
        return;
    const Box &entry = descriptions.first();
    track.format = entry.type;
    // A visual sample entry has 78 bytes of its own before its boxes.
    constexpr qsizetype visualEntry = 78;
    if (entry.content + visualEntry > entry.end)
        return;
    for (const Box &box : children(data, entry.content + visualEntry, entry.end)) {
        if (box.type == "avcC" || box.type == "hvcC") {
            track.configuration = data.mid(box.content, box.end - box.content);
            return;
        }
    }
}

std::optional<Track> readTrack(const QByteArray &moov, const Box &trak, qint64 fileSize, Refusal &refusal)
{
    const std::optional<Box> stbl = descendant(moov, trak, {"mdia", "minf", "stbl"});
    const std::optional<Box> stts = stbl ? child(moov, *stbl, "stts") : std::nullopt;
    if (!stbl || !stts)
        return std::nullopt;
    Track track;
    track.mediaScale = mediaTimeScale(moov, trak);
    track.handler = handlerType(moov, trak);
    if (track.mediaScale == 0)
        return std::nullopt;
    std::optional<QList<Sample>> samples = sizes(moov, *stbl, fileSize, refusal);
    if (!samples || !spread(moov, *stts, false, *samples, &Sample::duration)
        || !place(moov, *stbl, *samples, fileSize, track.dataEnd, track.held))
        return std::nullopt;
    if (const std::optional<Box> ctts = child(moov, *stbl, "ctts")) {
        if (!spread(moov, *ctts, true, *samples, &Sample::compositionTime))
            return std::nullopt;
    }
    qint64 decodeTime = 0;
    for (Sample &sample : *samples) {
        sample.decodeTime = decodeTime;
        sample.compositionTime += decodeTime; // the offset, until here
        decodeTime += sample.duration;
    }
    if (const std::optional<Box> stss = child(moov, *stbl, "stss")) {
        const auto keyframes = entries(moov, *stss, 8, 4);
        if (!keyframes)
            return std::nullopt;
        for (Sample &sample : *samples)
            sample.sync = false;
        for (quint32 i = 0; i < keyframes->first; ++i) {
            const quint32 number = read32(moov, keyframes->second + qsizetype(i) * 4);
            if (number >= 1 && qsizetype(number) <= samples->size())
                (*samples)[number - 1].sync = true;
        }
    }
    describe(moov, *stbl, track);
    track.samples = std::move(*samples);
    return track;
}

} // namespace

bool Presentation::shows(qint64 compositionTime) const
{
    return compositionTime >= mediaStart && compositionTime < mediaEnd;
}

double Presentation::movieTime(qint64 mediaTime) const
{
    if (!edited || !firstShown)
        return double(mediaTime) / mediaScale;
    return emptyLength + double(mediaTime - *firstShown) / mediaScale;
}

std::optional<Presentation> presentation(const QByteArray &moov, const Box &trak, quint32 movieScale,
                                         const Track &track)
{
    if (movieScale == 0 || track.mediaScale == 0)
        return std::nullopt;
    Presentation shown;
    shown.mediaScale = track.mediaScale;
    if (const std::optional<EditList> list = editList(moov, trak); list && !list->edits.isEmpty()) {
        // Empty edits, then the one edit at normal speed that shows the
        // samples; nothing after it.
        quint64 empty = 0;
        std::optional<Edit> edit;
        for (const Edit &entry : list->edits) {
            if (edit || entry.rate != 0x10000)
                return std::nullopt;
            if (entry.mediaTime < 0)
                empty += entry.duration;
            else
                edit = entry;
        }
        if (!edit)
            return std::nullopt;
        shown.edited = true;
        shown.mediaStart = edit->mediaTime;
        shown.mediaEnd =
            edit->mediaTime + qint64(std::llround(double(edit->duration) * track.mediaScale / movieScale));
        shown.emptyLength = double(empty) / movieScale;
    }
    // Of the samples the file holds: those listed past its end are never shown.
    for (qsizetype n = 0; n < track.held; ++n) {
        const qint64 time = track.samples.at(n).compositionTime;
        if (shown.shows(time))
            shown.firstShown = std::min(shown.firstShown.value_or(time), time);
    }
    return shown;
}

std::optional<Track> read(const QByteArray &moov, const Box &trak, qint64 fileSize, Refusal *refusal)
{
    walksSoFar.fetch_add(1, std::memory_order_relaxed);
    Refusal why = Refusal::unreadable;
    std::optional<Track> track = readTrack(moov, trak, fileSize, why);
    if (!track && refusal)
        *refusal = why;
    return track;
}

quint64 walks()
{
    return walksSoFar.load(std::memory_order_relaxed);
}

std::optional<VideoTrack> soleVideo(const QByteArray &moov, qint64 fileSize)
{
    const std::optional<SoleVideo> video = soleVideoTrack(moov);
    if (!video)
        return std::nullopt;
    std::optional<Track> track = read(moov, video->trak, fileSize);
    if (!track)
        return std::nullopt;
    std::optional<Presentation> shown = presentation(moov, video->trak, video->movieScale, *track);
    return VideoTrack{*video, std::move(*track), std::move(shown)};
}

} // namespace MovSampleTable
