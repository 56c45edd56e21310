// Reading a video track's sample tables that claim many samples of one size,
// in one chunk, as a crafted index does in a few bytes: the time a read takes
// and the memory its list of samples holds, up to the most an index may claim
// (MovBoxes::sampleLimit), and the refusal of a claim past it, which makes no
// sample at all. The file is taken to be as large as its samples need.
#include "Services/MovBoxes.h"
#include "Services/MovSampleTable.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

QByteArray box(const char *type, const QByteArray &content)
{
    QByteArray bytes(8, '\0');
    MovBoxes::write32(bytes, 0, quint32(8 + content.size()));
    bytes.replace(4, 4, type);
    return bytes + content;
}

QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray bytes(qsizetype(values.size()) * 4, '\0');
    qsizetype at = 0;
    for (const quint32 value : values) {
        MovBoxes::write32(bytes, at, value);
        at += 4;
    }
    return bytes;
}

// A "moov" with one video track of `samples` samples of `size` bytes, every
// table agreeing with the others.
QByteArray movie(quint32 samples, quint32 size)
{
    const QByteArray mdhd = box("mdhd", words({0, 0, 0, 25, samples, 0}));
    const QByteArray hdlr = box("hdlr", words({0, 0}) + "vide" + words({0, 0, 0}) + QByteArray(1, '\0'));
    const QByteArray stbl = box("stbl", box("stsd", words({0, 0})) + box("stts", words({0, 1, samples, 1}))
                                            + box("stsc", words({0, 1, 1, samples, 1}))
                                            + box("stsz", words({0, size, samples})) + box("stco", words({0, 1, 64})));
    const QByteArray trak = box("trak", box("mdia", mdhd + hdlr + box("minf", stbl)));
    return box("moov", trak);
}

void BM_ReadClaimedSamples(benchmark::State &state)
{
    const auto samples = quint32(state.range(0));
    constexpr quint32 size = 16;
    const QByteArray moov = movie(samples, size);
    const QList<MovBoxes::Box> top = MovBoxes::children(moov, 0, moov.size());
    const MovBoxes::Box trak = MovBoxes::children(moov, top.first().content, top.first().end).first();
    const qint64 fileSize = 64 + qint64(samples) * size;
    qsizetype read = 0;
    for (auto _ : state) {
        const std::optional<MovSampleTable::Track> track = MovSampleTable::read(moov, trak, fileSize);
        read = track ? track->samples.size() : 0;
        benchmark::DoNotOptimize(read);
    }
    state.counters["samples read"] = double(read);
    state.counters["list MiB"] = double(read) * sizeof(MovSampleTable::Sample) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadClaimedSamples)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(MovBoxes::sampleLimit)
    ->Arg(30'000'000)
    ->Arg(4'000'000'000LL)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
