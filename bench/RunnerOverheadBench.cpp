// The runner's cost over a bare ffmpeg: the same x264 null encode with progress on
// standard error, once through QProcess waiting for the exit, once through
// FFmpegRunner consuming every snapshot. Prints both times and their ratio.
//
// The length of the synthetic source (seconds of 1280x720 at 30 fps) is taken from
// --seconds=N or KADREL_RUNNER_BENCH_SECONDS (default 20: about 10-20 s in all).
#include "Models/KadrelError.h"
#include "Services/FFmpegRunner.h"

#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>

#include <cstdio>
#include <optional>

namespace {

// main settles this before anything runs, and encodeArguments() reads it on each call, so both
// benchmarks encode a source of the same length.
int g_seconds = 20;
// Both benchmarks dereference this without a check; main fills it first and leaves with 1 when it
// stays empty.
std::optional<ToolLocator> g_locator;
// Sums over the iterations, not means. Their ratio is meaningful because both benchmarks are
// registered with the same iteration count.
double g_bareSeconds = 0;
double g_runnerSeconds = 0;

QStringList encodeArguments()
{
    // The source is generated by lavfi and the result goes to the null muxer, so no media file is
    // read or written within the measured time.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-progress"),
            QStringLiteral("pipe:2"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=1280x720:rate=30:duration=%1").arg(g_seconds), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-f"),
            QStringLiteral("null"), QStringLiteral("-")};
}

void BM_BareFfmpeg(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!BenchSupport::runBareFFmpeg(*g_locator, encodeArguments())) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const double seconds = BenchSupport::secondsSince(timer);
        state.SetIterationTime(seconds);
        g_bareSeconds += seconds;
    }
}

// Holds the runner by reference across its suspensions, so the runner must outlive the task;
// BM_Runner ensures this by waiting for the task to end.
QCoro::Task<qint64> consume(FFmpegRunner &runner)
{
    qint64 snapshots = 0;
    QCORO_FOREACH(const FFmpegProgress &progress, runner.run(encodeArguments())) {
        benchmark::DoNotOptimize(progress.outTimeMs);
        ++snapshots;
    }
    co_return snapshots;
}

void BM_Runner(benchmark::State &state)
{
    FFmpegRunner runner(*g_locator);
    qint64 snapshots = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        try {
            // Blocks until the task is done while still turning the event loop, which needs the
            // QCoreApplication made in main. An error thrown in the coroutine comes out here, into
            // the catch below.
            snapshots += QCoro::waitFor(consume(runner));
        } catch (const KadrelError &error) {
            state.SkipWithError(error.what());
            return;
        }
        const double seconds = BenchSupport::secondsSince(timer);
        state.SetIterationTime(seconds);
        g_runnerSeconds += seconds;
    }
    // Mean per encode: 60 snapshots over 3 iterations are reported as 20.
    state.counters["snapshots"] = double(snapshots) / double(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchSupport::silenceLogs("com.kadrel.app.*=false");
    // Text that is not a number gives 0 from toInt(), which the lower bound turns into 1 second.
    if (const QByteArray env = qgetenv("KADREL_RUNNER_BENCH_SECONDS"); !env.isEmpty())
        g_seconds = std::max(1, env.toInt());
    std::vector<char *> rest = BenchSupport::takeIntegerOption(argc, argv, "--seconds=", 1, g_seconds);

    g_locator = BenchSupport::locateTools();
    if (!g_locator)
        return 1;
    std::printf("source: %d s of 1280x720 at 30 fps, x264 ultrafast to null\n", g_seconds);

    constexpr int iterations = 3;
    benchmark::RegisterBenchmark("BM_BareFfmpeg", BM_BareFfmpeg)->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Runner", BM_Runner)->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
    BenchSupport::runRegistered(std::move(rest));
    // A benchmark filter may leave one of the two unrun and its sum at 0; no ratio is printed
    // then. With 6.0 s bare and 6.3 s through the runner it prints 1.050.
    if (g_bareSeconds > 0 && g_runnerSeconds > 0)
        std::printf("runner / bare ffmpeg time ratio: %.3f\n", g_runnerSeconds / g_bareSeconds);
    return 0;
}
