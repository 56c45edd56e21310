// Batch processing. Reading a folder of 5,000 entries (4,000 videos among
// notes and sidecar files) into the sorted batch list: target under 200 ms.
// The interface thread while a proxy batch runs with its window shown: a 1 ms
// timer measures the longest gap between its ticks from start to end (target:
// no stall over 16 ms). Run under QT_QPA_PLATFORM=offscreen; the proxy run
// needs ffmpeg and ffprobe on PATH. `--clips=N` sets the clips of the run.
#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"
#include "Stores/Batch/BatchProxyOperation.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Batch/BatchProcessSheet.h"
#include "support/BenchSupport.h"
#include "support/NullPlayerBackend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The extension comes from the index: every i with i % 5 == 4 is a "txt", which makes 1,000 of the
// 5,000 files, and the rest are "MOV" where i divides by 3, else "mp4". So clip 3 is a MOV, clip 1
// an mp4, and clip 9 a txt, because the first test wins over the second. A count of 4,000 in the
// output means both spellings of a video extension were listed and no note was.
void listing()
{
    QTemporaryDir dir;
    for (int i = 0; i < 5000; ++i) {
        const char *extension = i % 5 == 4 ? "txt" : (i % 3 == 0 ? "MOV" : "mp4");
        QFile file(dir.filePath(QStringLiteral("clip %1.%2").arg(i).arg(QString::fromLatin1(extension))));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("x");
    }
    // The starting value is far above any real round, so the first round replaces it. Keeping the
    // smallest of five leaves out rounds slowed by a cold directory cache or by other work on the
    // machine.
    double best = 1e9;
    qsizetype count = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        count = BatchStore::discoverVideoFiles(dir.path()).size();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    std::printf("listing 5000 entries (%lld videos): best of 5 %.1f ms (target < 200 ms)\n", (long long)count, best);
}

// Both inputs are generated by ffmpeg itself, so no sample media is needed: 6 s at 30 frames a
// second gives 180 frames of 1280x720, with a sine tone as the sound track. The ultrafast preset
// keeps this untimed preparation short.
bool makeClip(const ToolLocator &tools, const QString &path)
{
    return BenchSupport::runBareFFmpeg(
        tools, {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=1280x720:rate=30:duration=6"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=6"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                QStringLiteral("-shortest"), path});
}

// The longest gap between the ticks of a 1 ms timer over `ms` of an idle event
// loop: what the machine itself adds to every stall figure.
double idleStallMs(int ms)
{
    QElapsedTimer sinceTick;
    qint64 maxGapNs = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        maxGapNs = std::max(maxGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // The stopwatch has to run before the first tick reads it, because the elapsed time of a
    // QElapsedTimer that was never started is undefined.
    sinceTick.start();
    ticker.start();
    loop.exec();
    return maxGapNs / 1e6;
}

void proxyRunStall(int clips)
{
    const std::optional<ToolLocator> tools = BenchSupport::locateTools();
    if (!tools) {
        std::printf("proxy batch stall: skipped (ffmpeg/ffprobe not found)\n");
        return;
    }
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < clips; ++i) {
        const QString path = dir.filePath(QStringLiteral("clip-%1.mp4").arg(i));
        if (!makeClip(*tools, path)) {
            std::printf("proxy batch stall: could not make the clips\n");
            return;
        }
        paths.append(path);
    }
    auto videoService = std::make_shared<VideoService>(*tools);
    FFmpegRunner runner(*tools);
    MetadataService metadata(*tools);
    HardwareEncoderService hardware(*tools);
    auto cut = std::make_shared<CutService>(runner, *videoService, metadata, hardware);
    VideoStore video(videoService, std::make_unique<NullPlayerBackend>());
    BatchStore batch({std::make_shared<BatchProxyOperation>(cut)});
    batch.attach(&video);
    {
        // The signal is connected before the load begins, and the path is checked before waiting.
        // If the path was already set during the call, the signal has passed, and a quit sent to a
        // loop that is not yet running has no effect, so exec() would wait for good.
        QEventLoop loop;
        QObject::connect(&video, &VideoStore::videoPathChanged, &loop, &QEventLoop::quit);
        auto loading = video.loadVideo(paths.first());
        if (video.videoPath().isEmpty())
            loop.exec();
    }
    batch.open();
    BatchProcessSheet::Stores stores;
    stores.batch = &batch;
    stores.video = &video;
    BatchProcessSheet sheet(stores);
    sheet.show();
    // The window's first events are handled here, before the stopwatches start, so they do not
    // count as a stall of the run.
    QApplication::processEvents();

    QElapsedTimer sinceTick;
    QElapsedTimer wall;
    qint64 maxGapNs = 0;
    qint64 maxGapAtMs = 0;
    qint64 maxSteadyGapNs = 0; // after the run's first second (window rows, first symbol lookups)
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // With the variable set, each gap over 30 ms is printed with the file running at that
        // moment; "-" and -1 stand for no file and no progress. The printing happens before
        // sinceTick is restarted, so its cost falls into the gap being recorded and not into the
        // next one.
        if (qEnvironmentVariableIsSet("BATCH_BENCH_TRACE") && sinceTick.nsecsElapsed() > 30'000'000)
            std::printf("  gap %.1f ms at %.2f s, running %s %.2f\n", sinceTick.nsecsElapsed() / 1e6,
                        wall.elapsed() / 1000.0,
                        qPrintable(batch.currentRunningFile() ? batch.currentRunningFile()->fileName : QStringLiteral("-")),
                        batch.currentRunningProgress().value_or(-1));
        // The test looks at when a gap ends. One that lasts from 0.9 s to 1.1 s therefore counts
        // here with its full 200 ms.
        if (wall.elapsed() > 1000)
            maxSteadyGapNs = std::max(maxSteadyGapNs, sinceTick.nsecsElapsed());
        // The time kept is that of the tick that closed the gap: a stall from 2.00 s to 2.05 s is
        // stored as 50 ms at 2,050 ms.
        if (sinceTick.nsecsElapsed() > maxGapNs) {
            maxGapNs = sinceTick.nsecsElapsed();
            maxGapAtMs = wall.elapsed();
        }
        sinceTick.restart();
    });
    QEventLoop done;
    QObject::connect(&batch, &BatchStore::runStateChanged, &done, [&] {
        if (batch.isFinished())
            done.quit();
    });
    // The ticker is running before the batch starts, so whatever start() does on this thread
    // before it returns shows up as a gap too.
    wall.start();
    sinceTick.start();
    ticker.start();
    batch.start();
    done.exec();
    // The idle measurement below runs an event loop on this same thread. A ticker left running
    // would be served by it and go on changing the figures of the batch run.
    ticker.stop();
    const BatchTaskSummary s = batch.summary();
    std::printf("idle event loop over 5 s on this machine: longest gap %.1f ms\n", idleStallMs(5000));
    std::printf("proxy batch of %d 6 s 720p clips: %.1f s, %d completed, %d failed; longest interface-thread stall "
                "%.1f ms, %.1f s into the run; after the first second %.1f ms (target <= 16 ms, timer period 1 ms "
                "included)\n",
                clips, wall.nsecsElapsed() / 1e9, s.completed, s.failed, maxGapNs / 1e6, maxGapAtMs / 1000.0,
                maxSteadyGapNs / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while QApplication is constructed, so the default must be in
    // place before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int clips = 3;
    std::vector<char *> rest = BenchSupport::takeIntegerOption(argc, argv, "--clips=", 1, clips);
    // QApplication takes the count by reference and keeps using the argument array, so both are
    // locals of main that outlive it.
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    BenchSupport::silenceLogs("com.kadrel.app.*=false");
    listing();
    proxyRunStall(clips);
    return 0;
}
