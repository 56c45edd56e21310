// A stand-in for the application in the killed-export test.
//
// "export": exports one segment of a video, re-encoded, into a folder, and
// prints one line per event ("progress", "completed <path>", "failed <why>").
// The test kills it with SIGKILL in the middle of the encode.
// "start": what the application does with outputs when it starts: removes the
// leftovers of outputs a killed run was writing. Prints "started".
//
// Usage: kadrel_export_run_helper export <video> <start> <end> <output folder>
//        kadrel_export_run_helper start
#include "Foundation/OutputsInProgress.h"
#include "Models/Export/ExportEvent.h"
#include "Models/KadrelError.h"
#include "Planning/ExportParamsBuilder.h"
#include "Platform/ToolLocator.h"
#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

QCoro::Task<void> exportAndQuit(CutService &service, QString video, double start, double end, QString folder)
{
    // Re-encoded at a thorough preset, so that the encode runs a while.
    SegmentExportSettings settings = *ExportParamsBuilder::buildPresetExportParams(ExportType::master, nullptr);
    settings.type = ExportType::custom;
    settings.codec = ExportCodec::h264;
    settings.preset = EncoderPreset::slow;
    int code = 0;
    try {
        QCORO_FOREACH(const ExportEvent &event,
                      service.cutSingleSegment(video, start, end, settings, QStringLiteral("kept"), std::nullopt,
                                               QStringLiteral("cam"), folder, false, 1)) {
            if (event.progressState())
                std::printf("progress\n");
            else if (const ExportResult *result = event.result())
                std::printf("completed %s\n", qPrintable(result->outputFiles.join(QLatin1Char(' '))));
            std::fflush(stdout);
        }
    } catch (const KadrelError &error) {
        std::printf("failed %s\n", qPrintable(error.message()));
        code = 1;
    }
    std::fflush(stdout);
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char **argv)
{
    // As in the application, whose sockets (Qt's) set it so, and which its
    // children inherit: ffmpeg writing into a pipe whose reader has gone gets
    // an error, not a signal that ends it.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("start")) {
        OutputsInProgress::removeLeftovers();
        std::printf("started\n");
        return 0;
    }
    if (args.size() != 6 || args[1] != QLatin1String("export")) {
        std::fprintf(stderr, "usage: %s export <video> <start> <end> <output folder> | start\n", argv[0]);
        return 2;
    }
    const ToolLocator tools(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                            QStandardPaths::findExecutable(QStringLiteral("ffprobe")), std::nullopt, ToolSource::systemPath);
    FFmpegRunner runner(tools);
    VideoService videoService(tools);
    MetadataService metadataService(tools);
    CutService service(runner, videoService, metadataService,
                       [](QString) -> QCoro::Task<bool> { co_return false; });
    const QString video = args[2];
    const double start = args[3].toDouble();
    const double end = args[4].toDouble();
    const QString folder = args[5];
    QTimer::singleShot(0, &app, [&] { auto running = exportAndQuit(service, video, start, end, folder); });
    return app.exec();
}
