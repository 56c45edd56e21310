// The export runner's cost over bare ffmpeg: a whole run of 100 stream-copy
// segments of a 10-minute clip through CutService (probe, resolution, 100 outputs
// with progress events, the two metadata files), against the same 100 ffmpeg
// commands run one after another with QProcess, the two run in pairs. Prints
// both times, their ratio (target ≤ 1.05), and the runner's overhead split into
// a fixed part per run and a part per output (from runs of 1 and 100 segments),
// and the share of the run that the cut of each copy's end in its edit list
// takes (MovEditListTrim, timed on the bare commands' outputs).
// Then the frame exactness of the last whole run's outputs, decoded: frames shown
// at or after their segment's end, frames before the end that are missing, and
// outputs that do not decode cleanly (with the default segment count every cut
// is on a keyframe, so all three should be 0).
//
// The clip is small in picture and bit rate (320x180) so that making it is quick;
// the ratio is what matters. It has B-frames, as camera files do, so that
// packets decoded before a cut are shown after it. --segments=N changes the segment count (default 100),
// --pairs=N the number of paired whole runs (default 2, rounded up to even).
#include "Models/KadrelError.h"
#include "Planning/ExportOutputCommand.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/Export/MovEditListTrim.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

constexpr double kClipSeconds = 600;

int g_segments = 100;
int g_pairs = 2; // of the whole run; each order first in half of them
std::optional<ToolLocator> g_locator;
QString g_source;
QString g_workDirectory;
QStringList g_plan; // the master copy's arguments
QStringList g_lastRunOutputs; // of the last whole run, in segment order

struct Totals {
    double seconds = 0;
    int runs = 0;
    double average() const { return runs ? seconds / runs : 0; }
};
Totals g_bare[2];   // [0]: one segment, [1]: all segments
Totals g_runner[2];

double segmentLength(int count)
{
    return kClipSeconds / count;
}

QString bareDirectory(int count)
{
    return g_workDirectory + QStringLiteral("/bare%1").arg(count);
}

// What the runner adds after each ffmpeg run of a copy: the cut of the edit
// list, timed on the bare commands' outputs (as ffmpeg left them).
double timeEditListCuts(int count)
{
    const double length = segmentLength(count);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        MovEditListTrim::trimFile(bareDirectory(count) + QStringLiteral("/out-%1.mp4").arg(i + 1), 0, length);
    }
    return BenchSupport::secondsSince(timer);
}

bool makeClip(const QString &path)
{
    QProcess process;
    process.setProgram(g_locator->ffmpegURL());
    const QString duration = QString::number(kClipSeconds, 'f', 0);
    process.setArguments({"-nostdin", "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                          "testsrc2=size=320x180:rate=25:duration=" + duration, "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=" + duration, "-c:v", "libx264", "-preset",
                          "ultrafast", "-bf", "3", "-crf", "35", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac",
                          "-b:a", "48k",
                          "-metadata", "creation_time=2024-05-01T09:15:30.000000Z", "-shortest", path});
    process.start();
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The bare commands: the plain stream copy of each output, so that the ratio
// includes what the runner adds to end each output at its cut (the cut of its
// edit list after ffmpeg).
double runBare(int count)
{
    const QString directory = bareDirectory(count);
    QDir().mkpath(directory);
    const double length = segmentLength(count);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (!BenchSupport::runBareFFmpeg(
                *g_locator, ExportOutputCommand::head(g_source, i * length, (i + 1) * length) + g_plan
                                + QStringList{directory + QStringLiteral("/out-%1.mp4").arg(i + 1)}))
            return -1;
    }
    return BenchSupport::secondsSince(timer);
}

QCoro::Task<bool> consume(CutService &service, int count)
{
    QList<CutService::Segment> segments;
    QMap<qint64, QString> directories;
    const double length = segmentLength(count);
    const QString directory = g_workDirectory + QStringLiteral("/runner%1").arg(count);
    for (int i = 0; i < count; ++i) {
        segments.append(CutService::Segment{CutSegment{i, i * length, (i + 1) * length, length}, SegmentProperties(i)});
        directories.insert(i, directory);
    }
    bool completed = false;
    // Later iterations write the same files again and replace them, as the bare commands do through "-y".
    QCORO_FOREACH(const ExportEvent &event, service.cutVideo(g_source, segments, QString(), directories, true)) {
        benchmark::DoNotOptimize(event.kind());
        if (const ExportResult *result = event.result()) {
            completed = true;
            g_lastRunOutputs = result->outputFiles;
        }
    }
    co_return completed;
}

double runService(int count)
{
    FFmpegRunner runner(*g_locator);
    VideoService videoService(*g_locator);
    MetadataService metadataService(*g_locator);
    HardwareEncoderService hardware(*g_locator);
    CutService service(runner, videoService, metadataService, hardware);
    QElapsedTimer timer;
    timer.start();
    try {
        if (!QCoro::waitFor(consume(service, count)))
            return -1;
    } catch (const KadrelError &error) {
        std::fprintf(stderr, "export failed: %s\n", error.what());
        return -1;
    }
    return BenchSupport::secondsSince(timer);
}

bool record(benchmark::State &state, Totals &totals, double seconds)
{
    if (seconds < 0) {
        state.SkipWithError("ffmpeg failed");
        return false;
    }
    totals.seconds += seconds;
    ++totals.runs;
    return true;
}

// Each iteration runs the bare commands and the runner back to back, in turns
// first, so that both see the same load: on a machine whose load swings (other
// builds starting and ending) separate series would compare different machines.
// The iteration's time is the runner's.
void BM_PairedWholeRuns(benchmark::State &state)
{
    const int count = int(state.range(0));
    Totals &bare = g_bare[count == 1 ? 0 : 1];
    Totals &runner = g_runner[count == 1 ? 0 : 1];
    bool bareFirst = true;
    for (auto _ : state) {
        double bareSeconds = 0;
        double runnerSeconds = 0;
        if (bareFirst) {
            bareSeconds = runBare(count);
            runnerSeconds = runService(count);
        } else {
            runnerSeconds = runService(count);
            bareSeconds = runBare(count);
        }
        bareFirst = !bareFirst;
        if (!record(state, bare, bareSeconds) || !record(state, runner, runnerSeconds))
            break;
        state.SetIterationTime(runnerSeconds);
        std::printf("  %d output(s): CutService %.0f ms, bare %.0f ms, ratio %.3f\n", count, runnerSeconds * 1000,
                    bareSeconds * 1000, runnerSeconds / bareSeconds);
        std::fflush(stdout);
    }
    state.counters["outputs"] = count;
    state.counters["bare_ms"] = bare.average() * 1000;
    state.counters["ratio"] = bare.average() > 0 ? runner.average() / bare.average() : 0;
}

struct Exactness {
    int outputs = 0;
    int framesAtOrAfterEnd = 0;
    int framesMissingBeforeEnd = 0;
    int outputsWithDecodeErrors = 0;
};

// What a tool prints on standard output (or, with `errors`, on standard error).
QByteArray toolOutput(const QString &program, const QStringList &arguments, bool errors = false)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    process.waitForFinished(-1);
    return errors ? process.readAllStandardError() : process.readAllStandardOutput();
}

// Decodes every output of the last whole run. An output's time 0 is its
// segment's start (the file's edit list hides what lies before it), so a frame
// at output time t shows the source's frame at start + t.
Exactness measureExactness()
{
    Exactness figures;
    const int count = int(g_lastRunOutputs.size());
    const double length = segmentLength(count);
    const double fps = 25;
    for (int i = 0; i < count; ++i) {
        const QString &output = g_lastRunOutputs.at(i);
        const QByteArray frames = toolOutput(
            g_locator->ffprobeURL(), {"-v", "error", "-select_streams", "V:0", "-show_entries", "frame=pts_time",
                                      "-of", "csv=p=0", output});
        QSet<qint64> shown;
        // One line per frame, its time first; a frame with side data adds fields and an empty line.
        for (const QByteArray &line : frames.split('\n')) {
            bool ok = false;
            const double t = line.split(',').first().trimmed().toDouble(&ok);
            if (ok)
                shown.insert(qRound64((i * length + t) * fps));
        }
        const qint64 first = qRound64(i * length * fps);
        const qint64 end = qRound64((i + 1) * length * fps);
        for (const qint64 frame : std::as_const(shown))
            figures.framesAtOrAfterEnd += frame >= end ? 1 : 0;
        for (qint64 frame = first; frame < end; ++frame)
            figures.framesMissingBeforeEnd += shown.contains(frame) ? 0 : 1;
        const QByteArray errors =
            toolOutput(g_locator->ffmpegURL(), {"-nostdin", "-v", "error", "-i", output, "-f", "null", "-"}, true);
        figures.outputsWithDecodeErrors += errors.trimmed().isEmpty() ? 0 : 1;
        ++figures.outputs;
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchSupport::silenceLogs("com.kadrel.app.*=false");
    std::vector<char *> options = BenchSupport::takeIntegerOption(argc, argv, "--segments=", 2, g_segments);
    std::vector<char *> rest =
        BenchSupport::takeIntegerOption(int(options.size()), options.data(), "--pairs=", 1, g_pairs);
    g_pairs += g_pairs % 2;

    g_locator = BenchSupport::locateTools();
    if (!g_locator)
        return 1;
    QTemporaryDir work;
    g_workDirectory = work.path();
    g_source = work.filePath(QStringLiteral("clip.mp4"));
    std::printf("making a %.0f s 320x180 clip...\n", kClipSeconds);
    std::fflush(stdout);
    if (!makeClip(g_source)) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    SegmentExportSettings master = *ExportParamsBuilder::buildPresetExportParams(ExportType::master, nullptr);
    g_plan = ExportParamsBuilder::makeStructuredPlan(master, nullptr, QStringLiteral("aac"), false).effectiveArgs();
    std::printf("%d stream-copy segments of %.1f s each\n", g_segments, segmentLength(g_segments));

    // An even number of pairs: each order comes equally often.
    for (const int count : {1, g_segments}) {
        benchmark::RegisterBenchmark("BM_PairedWholeRuns", BM_PairedWholeRuns)
            ->Arg(count)->UseManualTime()->Iterations(count == 1 ? 3 * g_pairs : g_pairs)->Unit(benchmark::kMillisecond);
    }
    BenchSupport::runRegistered(std::move(rest));

    const double bareOne = g_bare[0].average(), bareAll = g_bare[1].average();
    const double runnerOne = g_runner[0].average(), runnerAll = g_runner[1].average();
    if (bareAll <= 0 || runnerAll <= 0 || bareOne <= 0 || runnerOne <= 0)
        return 1;
    const double overheadOne = runnerOne - bareOne;
    const double overheadAll = runnerAll - bareAll;
    const double perOutput = (overheadAll - overheadOne) / double(g_segments - 1);
    const double fixed = overheadOne - perOutput;
    std::printf("whole run of %d outputs: CutService %.0f ms, bare ffmpeg %.0f ms\n", g_segments, runnerAll * 1000,
                bareAll * 1000);
    std::printf("CutService / bare ffmpeg time ratio: %.3f (target <= 1.05)\n", runnerAll / bareAll);
    std::printf("overhead: %.0f ms per run in all; fixed %.0f ms per run, %.2f ms per output\n", overheadAll * 1000,
                fixed * 1000, perOutput * 1000);

    const double cuts = timeEditListCuts(g_segments);
    std::printf("edit-list cut of the copies' ends: %.1f ms for %d outputs (%.3f ms each), %.2f%% of the run\n",
                cuts * 1000, g_segments, cuts * 1000 / g_segments, 100 * cuts / runnerAll);

    const Exactness exactness = measureExactness();
    std::printf("frame exactness of %d outputs: %d frame(s) shown at or after their end, %d frame(s) before the end "
                "missing, %d output(s) with decode errors (target 0, 0, 0)\n",
                exactness.outputs, exactness.framesAtOrAfterEnd, exactness.framesMissingBeforeEnd,
                exactness.outputsWithDecodeErrors);
    return 0;
}
