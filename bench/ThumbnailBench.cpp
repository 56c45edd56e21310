// Cold thumbnail of a 1080p H.264 frame: a fresh service (empty cache) asks for
// one second of a 1920×1080 clip with the usual 250-frame key-frame distance.
// Target: p50 under 150 ms.
#include "Platform/ToolLocator.h"
#include "Services/Video/ThumbnailService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The clip at clipPath lies in this folder, and deleting the QTemporaryDir removes both, so it has
// to live until the last benchmark has run.
QTemporaryDir *tempDir = nullptr;
QString clipPath;

// Encodes a 20 s test pattern at 25 fps, 500 frames in all. Returns false if ffmpeg doesn't start,
// takes longer than five minutes or exits with an error.
bool makeClip(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc2=size=1920x1080:rate=25:duration=20", "-c:v", "libx264", "-preset", "veryfast",
                  "-pix_fmt", "yuv420p", path});
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
}

// Lets plain code wait for a coroutine: a wrapper task stores the result and sets done, while this
// function keeps the event loop turning so that the awaited work can finish.
std::optional<ThumbnailImage> await(QCoro::Task<std::optional<ThumbnailImage>> task)
{
    std::optional<ThumbnailImage> value;
    bool done = false;
    // The coroutine reaches its captures through this lambda object, so the lambda needs a name
    // and must outlive the task; calling a temporary would leave the captures dangling.
    auto body = [&]() -> QCoro::Task<void> {
        value = co_await std::move(task);
        done = true;
    };
    auto running = body();
    // WaitForMoreEvents sleeps until something arrives instead of spinning. A task that has
    // already finished skips the loop and so never blocks here.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return value;
}

void BM_ColdThumbnail1080p(benchmark::State &state)
{
    const ToolLocator tools(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                            QStandardPaths::findExecutable(QStringLiteral("ffprobe")), std::nullopt,
                            ToolSource::systemPath);
    std::vector<double> millis;
    int second = 0;
    for (auto _ : state) {
        // A new service for each iteration keeps the cache empty; it is set up before the timer
        // starts.
        ThumbnailService service(tools);
        service.updateSource(clipPath);
        QElapsedTimer timer;
        timer.start();
        const auto image = await(service.thumbnail(double(second), 0));
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(elapsed / 1000.0);
        millis.push_back(elapsed);
        if (!image || image->width != 640)
            state.SkipWithError("no 640-wide thumbnail");
        // 3 and 19 share no factor, so the steps 0, 3, ..., 18, 2, 5 reach all seconds from 0 to
        // 18 before repeating, within the 20 s clip.
        second = (second + 3) % 19; // different distances from the key frames
    }
    std::sort(millis.begin(), millis.end());
    if (!millis.empty()) {
        // With 20 sorted times, p50 is index 10 and p90 is index 18.
        state.counters["p50_ms"] = millis[millis.size() / 2];
        state.counters["p90_ms"] = millis[std::min(millis.size() - 1, millis.size() * 9 / 10)];
    }
}

BENCHMARK(BM_ColdThumbnail1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tempDir = new QTemporaryDir;
    clipPath = tempDir->filePath(QStringLiteral("1080p.mp4"));
    // The clip is made once, ahead of the benchmarks, so encoding is never part of a measured
    // time.
    if (!makeClip(clipPath)) {
        std::fprintf(stderr, "cannot make the 1080p clip\n");
        return 1;
    }
    std::printf("Target: p50 < 150 ms per cold thumbnail\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete tempDir;
    return 0;
}
