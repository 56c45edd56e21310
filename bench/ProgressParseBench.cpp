// Parsing ffmpeg's "-progress pipe:2" output: one million lines, as the parser sees
// them (already split and trimmed) and as the runner's reader sees them (raw bytes in
// 16 KiB blocks, split, decoded, counted). Target: under 0.5 s per million lines.
#include "Models/FFmpegProgressParser.h"
#include "Services/FFmpegStderrReader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

namespace {

constexpr qsizetype lineCount = 1'000'000;

// One progress block of ffmpeg 5.1, twelve lines.
QByteArray block(qint64 i)
{
    const QByteArray micros = QByteArray::number(i * 40'000);
    return "frame=" + QByteArray::number(i) + "\nfps=25.00\nstream_0_0_q=-0.0\nbitrate=N/A\ntotal_size=" +
           QByteArray::number(i * 1500) + "\nout_time_us=" + micros + "\nout_time_ms=" + micros +
           "\nout_time=00:00:01.000000\ndup_frames=0\ndrop_frames=0\nspeed=42.1x\nprogress=continue\n";
}

QByteArray millionLines()
{
    QByteArray text;
    qint64 lines = 0;
    for (qint64 i = 0; lines < lineCount; ++i, lines += 12)
        text += block(i);
    return text;
}

void BM_ParseMillionLines(benchmark::State &state)
{
    const QStringList lines = QString::fromLatin1(millionLines()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto _ : state) {
        FFmpegProgress progress;
        for (const QString &line : lines)
            FFmpegProgressParser::parse(line, progress);
        benchmark::DoNotOptimize(progress);
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_ParseMillionLines)->Unit(benchmark::kMillisecond);

void BM_ReadMillionLines(benchmark::State &state)
{
    const QByteArray text = millionLines();
    constexpr qsizetype blockSize = 16384;
    qint64 snapshots = 0;
    for (auto _ : state) {
        FFmpegStderrReader reader([&snapshots](const FFmpegProgress &) { ++snapshots; });
        for (qsizetype at = 0; at < text.size(); at += blockSize)
            reader.feed(QByteArrayView(text).sliced(at, std::min(blockSize, text.size() - at)));
        reader.finish();
        benchmark::DoNotOptimize(reader.result().lineCount);
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    state.counters["snapshots"] = double(snapshots) / double(state.iterations());
}
BENCHMARK(BM_ReadMillionLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The reader logs progress every few seconds; keep the figures readable.
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
