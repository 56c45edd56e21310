// Export All from the main window against a bare ffmpeg loop over the same
// cuts: N lossless segments of a long 1080p25 file (an hour by default), cut
// evenly, once by the application (from the press of Export in the options
// sheet to its receipt, the export check, the checks of every output and the
// progress window included) and once by `ffmpeg -ss A -i SRC -t D -c copy OUT`
// run one after the other. Rounds interleave the two and change their order
// each time, each after the cuts with the application at rest and with
// nothing of the run before still to be written to the disk; what both
// wrote is removed after both. The load average and the application's own
// processor time are printed with every round.
//
//   bench_exportallbench [--minutes=60] [--rounds=6] [--segments=N]
//
// Without --segments it runs 100 and 500 segments. Goal: the application
// within 1.05 of the bare loop. The same bare loop run twice in a row can
// differ by 5-15 % on a shared virtual machine (its processors' speed
// drifts, and processor time drifts with it), so the summary gives the
// median of the rounds' own ratios beside the ratio of the medians, and how
// far the bare loop itself strayed over the rounds.
#include "App/AppDependencies.h"
#include "Stores/Export/ExportStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/BenchSupport.h"
#include "support/WindowBench.h"

#include <QDir>
#include <QElapsedTimer>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The long source: 30 s of 1080p25 with sound, repeated by a stream copy.
bool makeSource(const ToolLocator &tools, const QString &folder, int minutes, QString &path)
{
    const QString clip = QDir(folder).filePath(QStringLiteral("clip30s.mp4"));
    path = QDir(folder).filePath(QStringLiteral("long1080p25.mp4"));
    if (!BenchSupport::makeClip1080p25(tools, clip, 30))
        return false;
    const int repeats = std::max(1, minutes * 2) - 1;
    return BenchSupport::runBareFFmpeg(tools, {QStringLiteral("-y"), QStringLiteral("-stream_loop"),
                                               QString::number(repeats), QStringLiteral("-i"), clip,
                                               QStringLiteral("-c"), QStringLiteral("copy"), path});
}

QString seconds(double value)
{
    return QString::number(value, 'f', 6);
}

double bareLoop(const ToolLocator &tools, const QString &source, double length, int segments, const QString &folder)
{
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    const double each = length / segments;
    for (int i = 0; i < segments; ++i) {
        BenchSupport::runBareFFmpeg(tools, {QStringLiteral("-y"), QStringLiteral("-ss"), seconds(i * each),
                                            QStringLiteral("-i"), source, QStringLiteral("-t"), seconds(each),
                                            QStringLiteral("-c"), QStringLiteral("copy"),
                                            QDir(folder).filePath(QStringLiteral("out%1.mp4").arg(i))});
    }
    return BenchSupport::secondsSince(timer);
}

// The processor time of this process itself (its threads, not its ffmpeg runs).
double ownProcessorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits until the application has come to rest: under 5 % of a processor
// over the last half second. A person's cut points come seconds apart, while
// these come all at once and leave the player decoding at each of them.
void waitForRest()
{
    std::vector<std::pair<qint64, double>> samples;
    QElapsedTimer clock;
    clock.start();
    BenchSupport::processEventsUntil(
        [&] {
            const qint64 now = clock.elapsed();
            samples.emplace_back(now, ownProcessorSeconds());
            while (samples.size() > 1 && now - samples.at(1).first >= 500)
                samples.erase(samples.begin());
            return now - samples.front().first >= 500
                && samples.back().second - samples.front().second < 0.05 * (now - samples.front().first) / 1000.0;
        },
        120000);
}

// Cuts the open video into `segments` even parts, as the playhead and the cut
// key would, and waits for the application to come to rest.
void cutEvenly(BenchMainWindow &window, int segments)
{
    VideoStore *video = window.video();
    CutPointStore *cuts = window.dependencies().cutPointStore();
    cuts->clearAllCutPoints();
    const double each = video->duration() / segments;
    for (int i = 1; i < segments; ++i) {
        video->seekTo(i * each);
        cuts->addCutPoint();
    }
    BenchSupport::processEventsUntil([&] { return !video->isScrubbing(); }, 10000);
    waitForRest();
}

// Export All, from the options sheet's Export to the receipt; -1 when it
// failed. `ownSeconds` is the processor time the application spent meanwhile.
double exportAll(BenchMainWindow &window, const QString &folder, int segments, int &written, double &ownSeconds)
{
    ExportStore *store = window.dependencies().exportStore();
    store->dismissCompletion();
    store->beginBatchExport();
    if (!store->pendingRequest())
        return -1;
    ExportDestinationOptions options;
    options.baseDirectory = folder;
    options.appendVideoNameFolder = false;
    QElapsedTimer timer;
    timer.start();
    const double ownBefore = ownProcessorSeconds();
    store->beginPreflight(options);
    // The export check's findings, if any, are read and accepted as a user would.
    BenchSupport::processEventsUntil(
        [&] { return store->isExporting() || store->pendingPreflight() || store->errorMessage(); }, 120000);
    if (store->pendingPreflight())
        store->confirmPreflight();
    BenchSupport::processEventsUntil(
        [&] { return !store->isExporting() && !store->isPreparingExport() && !store->pendingPreflight()
                  && (store->completionReceipt() || store->errorMessage()); },
        3600000);
    const double elapsed = BenchSupport::secondsSince(timer);
    ownSeconds = ownProcessorSeconds() - ownBefore;
    written = store->lastResult() ? int(store->lastResult()->outputFiles.size()) : 0;
    return written == segments ? elapsed : -1;
}

} // namespace

int main(int argc, char **argv)
{
    WindowBench bench(argc, argv);
    const WindowBenchHome &home = bench.home();

    int minutes = 60;
    int rounds = 6; // even: each order as often
    int only = 0;
    BenchSupport::takeIntegerOption(argc, argv, "--minutes=", 1, minutes);
    BenchSupport::takeIntegerOption(argc, argv, "--rounds=", 1, rounds);
    BenchSupport::takeIntegerOption(argc, argv, "--segments=", 0, only);
    const std::vector<int> counts = only > 0 ? std::vector<int>{only} : std::vector<int>{100, 500};

    const std::optional<ToolLocator> &tools = bench.tools();
    if (!tools)
        return 1;
    QString source;
    if (!makeSource(*tools, home.filePath(QString()), minutes, source)) {
        std::fprintf(stderr, "the source could not be made\n");
        return 1;
    }

    BenchMainWindow window(*tools, home, QSize(1280, 800));
    VideoStore *video = window.video();
    QCoro::Task<VideoLoadOutcome> loading = video->loadVideo(source);
    BenchSupport::processEventsUntil([&] { return video->frameIndex() && window.isSettled(); }, 600000);
    const double length = video->duration();
    std::printf("Export All of lossless segments of a %d min 1080p25 file (%.1f s), window 1280x800, %d rounds\n",
                minutes, length, rounds);

    std::vector<double> bare[2];
    std::vector<double> application[2];
    std::vector<double> ratios[2];
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < counts.size(); ++c) {
            const int segments = counts.at(c);
            cutEvenly(window, segments);
            const bool bareFirst = round % 2 == 0;
            double bareSeconds = 0;
            double appSeconds = 0;
            int written = 0;
            double ownSeconds = 0;
            for (int turn = 0; turn < 2; ++turn) {
                // Each begins with nothing of the run before still to be
                // written: its gigabytes would otherwise go to the disk
                // during this one, whichever it is.
                ::sync();
                if ((turn == 0) == bareFirst)
                    bareSeconds = bareLoop(*tools, source, length, segments, home.filePath(QStringLiteral("bare")));
                else
                    appSeconds = exportAll(window, home.filePath(QStringLiteral("exported")), segments, written,
                                           ownSeconds);
            }
            // Both go only now: on a disk that frees the blocks of removed
            // files at once (mounted with "discard"), gigabytes removed just
            // before a run slow its writing, whichever runs second.
            QDir(home.filePath(QStringLiteral("bare"))).removeRecursively();
            QDir(home.filePath(QStringLiteral("exported"))).removeRecursively();
            if (appSeconds < 0) {
                std::fprintf(stderr, "the export of %d segments failed (%d written)\n", segments, written);
                return 1;
            }
            bare[c].push_back(bareSeconds);
            application[c].push_back(appSeconds);
            ratios[c].push_back(appSeconds / bareSeconds);
            std::printf("round %d, %3d segments (%s first): bare loop %7.2f s, Export All %7.2f s, ratio %.3f "
                        "(the application's own processor time %.2f s); load %s\n",
                        round + 1, segments, bareFirst ? "bare" : "app", bareSeconds, appSeconds,
                        appSeconds / bareSeconds, ownSeconds, BenchSupport::loadAverage().constData());
            std::fflush(stdout);
        }
    }
    for (std::size_t c = 0; c < counts.size(); ++c) {
        const double b = BenchSupport::median(bare[c]);
        const double a = BenchSupport::median(application[c]);
        const auto [fastest, slowest] = std::minmax_element(bare[c].begin(), bare[c].end());
        std::printf("median, %3d segments: bare loop %7.2f s (%.0f ms each), Export All %7.2f s (%.0f ms each), "
                    "ratio %.3f, median of the rounds' ratios %.3f (goal at most 1.05); the bare loop itself "
                    "took %.2f to %.2f s (%+.1f %% to %+.1f %% of its median)\n",
                    counts.at(c), b, b / counts.at(c) * 1000, a, a / counts.at(c) * 1000, a / b,
                    BenchSupport::median(ratios[c]), *fastest, *slowest, (*fastest / b - 1) * 100,
                    (*slowest / b - 1) * 100);
    }
    return 0;
}
