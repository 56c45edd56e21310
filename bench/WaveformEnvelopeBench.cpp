// Envelope of a one-hour 16 kHz mono 16-bit WAV (57.6 M samples) into 20,000
// buckets, read block by block. Targets: under 0.5 s, under 50 MB of extra memory.
#include "Services/Video/WaveformEngine.h"
#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kSampleRate = 16000;
// 16,000 × 3600 = 57,600,000 frames. At two bytes each that is 115,200,000 bytes, which fits the
// 32-bit size fields of the header.
constexpr qint64 kFrames = kSampleRate * 3600;

QTemporaryDir *tempDir = nullptr;
// Set by main before the benchmarks run, because the benchmark function receives nothing but its
// state.
QString wavPath;

// Appends the lowest `bytes` bytes of `value`, least significant first: 16000 (0x3E80) in four
// bytes becomes 80 3E 00 00.
void appendLE(std::vector<char> &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

bool writeHourLongWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<char> header;
    const quint32 dataBytes = quint32(kFrames * 2);
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own eight leading bytes: 4 for "WAVE", 24 for the fmt chunk and
    // 8 for the data chunk's header make 36.
    appendLE(header, 36 + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    appendLE(header, 16, 4);
    // Format 1 is plain PCM; the 1 after it is the channel count.
    appendLE(header, 1, 2);
    appendLE(header, 1, 2);
    appendLE(header, quint32(kSampleRate), 4);
    appendLE(header, quint32(kSampleRate * 2), 4);
    appendLE(header, 2, 2);
    appendLE(header, 16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    appendLE(header, dataBytes, 4);
    file.write(header.data(), qint64(header.size()));

    // A tone whose loudness swells and fades, one second per block.
    std::vector<qint16> block(kSampleRate);
    for (qint64 second = 0; second < 3600; ++second) {
        // Loudness stays between 0.2 and 0.9, so the peak is at most 28,800 and the cast to qint16
        // cannot overflow.
        const double loudness = 0.2 + 0.7 * std::fabs(std::sin(double(second) / 60.0));
        // 440 Hz completes whole cycles in one second, so restarting `i` at zero joins the blocks
        // without a phase jump.
        for (qint64 i = 0; i < kSampleRate; ++i)
            block[i] = qToLittleEndian<qint16>(qint16(32000.0 * loudness * std::sin(2 * M_PI * 440.0 * double(i) / kSampleRate)));
        file.write(reinterpret_cast<const char *>(block.data()), qint64(block.size() * 2));
    }
    return file.error() == QFile::NoError;
}

void BM_WaveformEnvelopeOneHour(benchmark::State &state)
{
    qint64 peakExtraKB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The peak is reset before the baseline is read, so an earlier iteration's peak, or that
        // of writing the WAV, does not count here.
        ProcessMemory::resetPeakRss();
        const qint64 before = ProcessMemory::currentRssKiB();
        state.ResumeTiming();

        const WaveformSamples samples = WaveformEngine::downsample(wavPath, 20000, 0);
        benchmark::DoNotOptimize(samples.samples.data());

        state.PauseTiming();
        // Keeps the worst iteration, not the average.
        peakExtraKB = std::max(peakExtraKB, ProcessMemory::peakRssKiB() - before);
        if (samples.samples.size() != 20000)
            state.SkipWithError("wrong bucket count");
        state.ResumeTiming();
    }
    state.counters["samples"] = double(kFrames);
    state.counters["peak_extra_MB"] = double(peakExtraKB) / 1024.0;
}

BENCHMARK(BM_WaveformEnvelopeOneHour)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tempDir = new QTemporaryDir;
    wavPath = tempDir->filePath(QStringLiteral("hour.wav"));
    if (!writeHourLongWav(wavPath)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wavPath));
        return 1;
    }
    std::printf("Targets: < 500 ms per envelope, < 50 MB peak extra memory\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the folder and the WAV in it, so it must follow the benchmarks that read the file.
    delete tempDir;
    return 0;
}
