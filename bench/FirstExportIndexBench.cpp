// The first export of a long MPEG-TS recording opened a moment before: a
// 10 s stream copy from its middle, asked 2 s after the file was opened (its
// frame index then being read whole, as the player's open starts it). Prints
// how long that export takes (goal: within 1 s for 3 h), how long the read of
// the whole file's index takes (what a first export used to wait for), and
// how long a second open of the unchanged file takes to have its index (kept
// in the video's data folder).
//
// The recording is made cheaply however long it is: 10 minutes of a 64x36
// 10 fps H.264 + AAC stream, joined to itself by ffmpeg's concat with "-c
// copy" into one file whose clock runs on. --hours=N (default 3) its length,
// --runs=N (default 3) the exports timed, each on a fresh copy's first open.
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/FrameIndexCache.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kPieceSeconds = 600;
constexpr double kSegmentSeconds = 10;
constexpr int kOpenedBeforeMs = 2000;

bool runFFmpeg(const ToolLocator &tools, const QStringList &arguments)
{
    return BenchSupport::runBareFFmpeg(tools, QStringList{"-y", "-hide_banner", "-loglevel", "error"} + arguments);
}

bool makeRecording(const ToolLocator &tools, const QString &directory, int hours, const QString &path)
{
    const QString piece = directory + QStringLiteral("/piece.ts");
    const QString duration = QString::number(kPieceSeconds);
    if (!runFFmpeg(tools, {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=10:duration=" + duration, "-f", "lavfi",
                           "-i", "sine=frequency=440:sample_rate=48000:duration=" + duration, "-c:v", "libx264",
                           "-preset", "ultrafast", "-bf", "2", "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac",
                           "-b:a", "32k", "-shortest", piece}))
        return false;
    const QString list = directory + QStringLiteral("/pieces.txt");
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int n = 0; n < hours * 3600 / kPieceSeconds; ++n)
        file.write("file 'piece.ts'\n");
    file.close();
    return runFFmpeg(tools, {"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", "-f", "mpegts", path});
}

QCoro::Task<bool> exportSegment(CutService &service, QString source, double start, QString directory)
{
    const SegmentExportSettings master = *ExportParamsBuilder::buildPresetExportParams(ExportType::master, nullptr);
    bool completed = false;
    QCORO_FOREACH(const ExportEvent &event,
                  service.cutSingleSegment(source, start, start + kSegmentSeconds, master, std::nullopt, std::nullopt,
                                           QStringLiteral("bench"), directory, true, 1)) {
        if (event.result())
            completed = true;
    }
    co_return completed;
}

// Opens `source` as the player does (its facts, then its frames, read on
// their own), and after a moment exports 10 s from its middle; the export's
// seconds, or a negative number when it failed.
double firstExport(const ToolLocator &tools, const QString &source, const QString &directory)
{
    FFmpegRunner runner(tools);
    VideoService videoService(tools);
    MetadataService metadataService(tools);
    HardwareEncoderService hardware(tools);
    CutService service(runner, videoService, metadataService, hardware);
    const VideoInfo info = QCoro::waitFor(videoService.videoInfo(source));
    // The read the player's open starts, left to run beside the export.
    QCoro::Task<VideoFrameService::Frames> opening = videoService.frames().frames(source, info);
    QElapsedTimer moment;
    moment.start();
    BenchSupport::processEventsUntil([&] { return moment.elapsed() >= kOpenedBeforeMs; }, kOpenedBeforeMs * 2);
    QElapsedTimer timer;
    timer.start();
    const bool done = QCoro::waitFor(exportSegment(service, source, info.duration / 2, directory));
    const double seconds = BenchSupport::secondsSince(timer);
    QCoro::waitFor(std::move(opening));
    return done ? seconds : -1;
}

double wholeRead(const ToolLocator &tools, const QString &source, bool &found)
{
    VideoService videoService(tools);
    const VideoInfo info = QCoro::waitFor(videoService.videoInfo(source));
    QElapsedTimer timer;
    timer.start();
    found = bool(QCoro::waitFor(videoService.frames().frames(source, info)).index);
    return BenchSupport::secondsSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchSupport::silenceLogs("com.kadrel.app.*=false");
    int hours = 3;
    int runs = 3;
    std::vector<char *> options = BenchSupport::takeIntegerOption(argc, argv, "--hours=", 1, hours);
    BenchSupport::takeIntegerOption(int(options.size()), options.data(), "--runs=", 1, runs);
    const std::optional<ToolLocator> tools = BenchSupport::locateTools();
    if (!tools)
        return 1;
    QTemporaryDir work;
    const QString recording = work.filePath(QStringLiteral("recording.ts"));
    std::printf("making a %d h 64x36 MPEG-TS recording...\n", hours);
    std::fflush(stdout);
    if (!makeRecording(*tools, work.path(), hours, recording)) {
        std::fprintf(stderr, "could not make the recording\n");
        return 1;
    }
    std::printf("recording: %.0f MB\n", double(QFile(recording).size()) / 1e6);

    std::vector<double> exports;
    for (int run = 0; run < runs; ++run) {
        // A fresh copy in a folder of its own: nothing is known of it yet.
        const QString folder = work.filePath(QStringLiteral("open%1").arg(run));
        QDir().mkpath(folder);
        const QString copy = folder + QStringLiteral("/recording.ts");
        if (!QFile::copy(recording, copy))
            return 1;
        const double seconds = firstExport(*tools, copy, folder + QStringLiteral("/out"));
        if (seconds < 0) {
            std::fprintf(stderr, "the export failed\n");
            return 1;
        }
        exports.push_back(seconds);
        std::printf("  first export of 10 s, opened %d ms before: %.2f s\n", kOpenedBeforeMs, seconds);
        std::fflush(stdout);
        QFile::remove(copy);
    }
    std::printf("first 10 s export of a %d h MPEG-TS opened a moment before: median %.2f s, worst %.2f s "
                "(goal <= 1 s)\n",
                hours, BenchSupport::median(exports), *std::max_element(exports.begin(), exports.end()));

    bool found = false;
    QFile::remove(FrameIndexCache::path(recording));
    const double whole = wholeRead(*tools, recording, found);
    std::printf("read of the whole file's frame index (what a first export used to wait for): %.2f s%s\n", whole,
                found ? "" : " (no index)");
    const double reopened = wholeRead(*tools, recording, found);
    std::printf("frame index of the unchanged file at its next open (kept beside it): %.0f ms%s\n", reopened * 1000,
                found ? "" : " (no index)");
    return 0;
}
