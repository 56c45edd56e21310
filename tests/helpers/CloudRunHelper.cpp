// A stand-in for the application in the restart test: runs one cloud
// recognition ("run") or resumes the recorded one ("resume") of a video
// against the given cloud address, trusting only the given test authority
// (in place of the system's), and prints one line per event. The test kills it
// with SIGKILL in the middle of a run.
//
// Usage: kadrel_cloud_run_helper run|resume <api base url> <ca.pem> <video>
#include "Foundation/HttpExchange.h"
#include "Models/Subtitle/SubtitleRecognitionRequest.h"
#include "Platform/ToolLocator.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/FFmpegRunner.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<int> consume(SubtitleEventStream stream)
{
    try {
        for (;;) {
            auto next = stream.next();
            std::optional<SubtitleEvent> event = co_await next;
            if (!event)
                break;
            if (const auto *log = event->log())
                std::printf("log %d %s\n", log->step, qPrintable(log->message));
            else if (const auto *state = event->cloudState())
                std::printf("state %.3f\n", state->progress.value_or(-1));
            else if (event->completed())
                std::printf("completed\n");
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::printf("failed %s\n", e.what());
        std::fflush(stdout);
        co_return 1;
    }
    co_return 0;
}

QCoro::Task<void> runAndQuit(SubtitleService &service, SubtitleRecognitionRequest request)
{
    auto consuming = consume(service.recognize(request));
    const int code = co_await consuming;
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || (args[1] != QLatin1String("run") && args[1] != QLatin1String("resume"))) {
        std::fprintf(stderr, "usage: %s run|resume <api base url> <ca.pem> <video>\n", argv[0]);
        return 2;
    }
    QFile pem(args[3]);
    if (!pem.open(QIODevice::ReadOnly))
        return 2;
    HttpExchange::setTrustedAuthoritiesForTesting(pem.readAll());

    const ToolLocator tools(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                            QStandardPaths::findExecutable(QStringLiteral("ffprobe")), std::nullopt, ToolSource::systemPath);
    FFmpegRunner runner(tools);
    VideoService videoService(tools);
    SubtitleDocumentRepository documents;
    RecognitionImporter importer(documents);
    SubtitleService::Collaborators collaborators;
    collaborators.ffmpegRunner = &runner;
    collaborators.videoService = &videoService;
    collaborators.documents = &documents;
    collaborators.importer = &importer;
    collaborators.cloudClient = std::make_shared<CloudAPIClient>(QUrl(args[2]));
    SubtitleService service(std::move(collaborators));

    const QString video = args[4];
    SubtitleRecognitionRequest request = args[1] == QLatin1String("run")
                                             ? SubtitleRecognitionRequest{SubtitleRecognitionRequest::Cloud{video, QStringLiteral("key"), RecognitionAudioQuality::kbps32}}
                                             : SubtitleRecognitionRequest{SubtitleRecognitionRequest::CloudResume{video, QStringLiteral("key")}};
    QTimer::singleShot(0, &app, [&service, request] { auto running = runAndQuit(service, request); });
    return app.exec();
}
