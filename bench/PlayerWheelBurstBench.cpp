// A burst of 100 mouse-wheel clicks over the picture while a clip is open in
// libmpv (no video or audio output): the store must keep at most one exact
// seek outstanding and send only the latest target after it, so the burst
// costs at most 2 exact seeks in mpv.
#include "Player/MpvPlayerBackend.h"
#include "Services/Video/VideoService.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Video/PlayerView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QCoroTask>

#include <clocale>

namespace {

// Counts the exact seeks that reach the backend when wheel events arrive faster than seeks finish.
// main generates a clip and leaves its path in g_clip; the benchmark opens it through a
// VideoStore, and each iteration settles at one position, fires the burst and reads the backend's
// counter before and after. The event loop must be pumped between these steps for queued work to
// proceed.
QString g_clip;

bool makeClip(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=320x240:rate=25:duration=10"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    // A missing ffmpeg, a run over two minutes and a non-zero exit code all give false.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// Keeps handling events for at least ms milliseconds, where a plain sleep would hold them up.
void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_WheelBurstExactSeeks(benchmark::State &state)
{
    ToolLocator tools(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                      QStandardPaths::findExecutable(QStringLiteral("ffprobe")), std::nullopt, ToolSource::systemPath);
    MpvPlayerBackend::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    auto backend = std::make_unique<MpvPlayerBackend>(options);
    // Taken before the move below; the store owns the backend from then on.
    MpvPlayerBackend *player = backend.get();
    VideoStore store(std::make_shared<VideoService>(tools), std::move(backend));
    QCoro::waitFor(store.loadVideo(g_clip));
    QElapsedTimer wait;
    wait.start();
    while (!player->isItemLoaded() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    int worst = 0;
    for (auto _ : state) {
        store.seekTo(5.0);
        pump(200); // let that seek settle
        // Read after the settling time, so the seek to 5.0 is not counted.
        const int before = player->exactSeekCount();
        // This loop handles no events itself between clicks.
        for (int i = 0; i < 100; ++i)
            PlayerView::handleScroll(&store, nullptr, -1.0, false);
        pump(500);
        // Keeps the worst burst, not the average: counts of 1, 2 and 1 report 2.
        worst = std::max(worst, player->exactSeekCount() - before);
    }
    state.counters["exactSeeksPerBurst"] = worst;
    state.SetLabel("target: at most 2 exact seeks per 100-click burst");
    std::printf("exact backend seeks for a burst of 100 wheel events: %d\n", worst);
}
// Each iteration pumps for at least 700 ms, so the count is fixed at five, about 3.5 s.
BENCHMARK(BM_WheelBurstExactSeeks)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // libmpv needs the C numeric locale, and QApplication may set another from the environment, so
    // this comes after it.
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    g_clip = dir.filePath(QStringLiteral("clip.mp4"));
    if (!makeClip(g_clip))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
