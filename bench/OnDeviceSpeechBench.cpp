// On-device speech recognition over the packaged US English model.
//
// 1. Real-time factor: spoken English (espeak-ng, looped to --seconds, 60 by
//    default) transcribed by the pipeline as a recognition does it (ffmpeg decode,
//    then the decoder in chunks on worker threads), once as talk without pauses
//    (every frame is searched) and once with a pause of 1.2 s after each pass of the
//    text (the pauses are skipped). Prints wall and CPU time over the audio length;
//    the goal is a CPU-time factor of at most 0.5 (wall time follows the load of the
//    machine).
// 2. Memory: the same speech looped to --minutes (30 by default). Prints the
//    resident size after each tenth of the audio; it should stay flat (the
//    decoder's utterances are bounded, the samples are read in chunks).
// 3. Cancel latency: a cancel as the first result comes in, and the time until
//    the transcription has ended; the goal is under a second.
//
//   bench_ondevicespeechbench [--seconds=60] [--minutes=30]

#include "Foundation/CancellationError.h"
#include "Services/FFmpegRunner.h"
#include "Services/Speech/AppleSpeechRecognitionPipeline.h"
#include "support/BenchSupport.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

double residentMiB() { return double(ProcessMemory::currentRssKiB()) / 1024.0; }

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool speak(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("espeak-ng"),
                  {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("130"),
                   QStringLiteral("-w"), path,
                   QStringLiteral("I like to read books in the morning. Hello world. One two three four five.")});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// `clip` looped to at least `seconds`, as 16 kHz mono WAV.
bool loop(const QString &clip, double clipSeconds, double seconds, const QString &out)
{
    const int loops = int(seconds / clipSeconds);
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-y"), QStringLiteral("-stream_loop"), QString::number(loops), QStringLiteral("-i"),
                   clip, QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-ar"),
                   QStringLiteral("16000"), out});
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// `clip` followed by `pause` seconds of silence, as 16 kHz mono WAV.
bool pad(const QString &clip, double pause, const QString &out)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-y"), QStringLiteral("-i"), clip, QStringLiteral("-af"),
                   QStringLiteral("apad=pad_dur=%1").arg(pause), QStringLiteral("-ar"), QStringLiteral("16000"), out});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

double wavSeconds(const QString &path, double rate)
{
    return double(QFileInfo(path).size() - 44) / (rate * 2);
}

template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        loop.quit();
    };
    auto running = runner();
    if (!value && !error)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchSupport::silenceLogs("com.kadrel.app.*=false");
    int seconds = 60;
    int minutes = 30;
    auto rest = BenchSupport::takeIntegerOption(argc, argv, "--seconds=", 5, seconds);
    BenchSupport::takeIntegerOption(int(rest.size()), rest.data(), "--minutes=", 0, minutes);

    const auto tools = BenchSupport::locateTools();
    if (!tools)
        return 1;
    AppleSpeechRecognitionPipeline pipeline{FFmpegRunner(*tools)};
    if (!pipeline.support().catalog().installedModel(QStringLiteral("en-US"))) {
        std::fprintf(stderr, "the pocketsphinx-en-us package is not installed\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("spoken.wav"));
    if (!speak(clip)) {
        std::fprintf(stderr, "espeak-ng failed\n");
        return 1;
    }
    const double clipSeconds = wavSeconds(clip, 22050.0);
    const QString pausedClip = folder.filePath(QStringLiteral("paused.wav"));
    if (!pad(clip, 1.2, pausedClip))
        return 1;

    const QString shortInput = folder.filePath(QStringLiteral("short.wav"));
    const QString pausedInput = folder.filePath(QStringLiteral("short-paused.wav"));
    if (!loop(clip, clipSeconds, seconds, shortInput)
        || !loop(pausedClip, wavSeconds(pausedClip, 16000.0), seconds, pausedInput))
        return 1;
    for (const auto &[label, input] : {std::pair{"talk without pauses", shortInput},
                                       std::pair{"talk with 1.2 s pauses", pausedInput}}) {
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = cpuSeconds();
        const SubtitleDocument document
            = await(pipeline.transcribe(input, input, seconds, QStringLiteral("en-US"), {}));
        const double elapsed = double(wall.elapsed()) / 1000.0;
        const double cpu = cpuSeconds() - cpuBefore;
        std::printf("real-time factor over %d s of %s: cpu %.3f (%.1f s), wall %.3f (%.1f s), %zu cues; "
                    "goal cpu <= 0.5\n",
                    seconds, label, cpu / seconds, cpu, elapsed / seconds, elapsed, document.cues.size());
        std::fflush(stdout);
    }

    {
        CancellationToken token;
        QElapsedTimer sinceCancel;
        bool cancelled = false;
        QEventLoop loop;
        auto runner = [&]() -> QCoro::Task<void> {
            try {
                auto transcribing = pipeline.transcribe(shortInput, shortInput, seconds, QStringLiteral("en-US"),
                                                        [&](double) {
                                                            if (!token.isCancelled()) {
                                                                sinceCancel.start();
                                                                token.cancel();
                                                            }
                                                        },
                                                        token);
                co_await transcribing;
            } catch (const CancellationError &) {
                cancelled = true;
            } catch (...) {
            }
            loop.quit();
        };
        auto running = runner();
        loop.exec();
        if (cancelled)
            std::printf("cancel latency mid-decode: %.0f ms; goal < 1000 ms\n", double(sinceCancel.elapsed()));
        else
            std::printf("cancel latency mid-decode: the transcription ended before it could be cancelled\n");
        std::fflush(stdout);
    }

    if (minutes <= 0)
        return 0;
    const double longSeconds = minutes * 60.0;
    const QString longInput = folder.filePath(QStringLiteral("long.wav"));
    if (!loop(clip, clipSeconds, longSeconds, longInput))
        return 1;
    std::printf("memory over %d min of speech: resident %.1f MiB before\n", minutes, residentMiB());
    std::fflush(stdout);
    double nextReport = 0.1;
    QElapsedTimer wall;
    wall.start();
    const SubtitleDocument longDocument = await(pipeline.transcribe(
        longInput, longInput, longSeconds, QStringLiteral("en-US"), [&](double fraction) {
            if (fraction + 1e-9 < nextReport)
                return;
            std::printf("  at %3.0f%% of the audio: resident %.1f MiB (%.0f s)\n", fraction * 100, residentMiB(),
                        double(wall.elapsed()) / 1000.0);
            std::fflush(stdout);
            nextReport = fraction + 0.1;
        }));
    std::printf("  done: %zu cues, resident %.1f MiB, wall-time factor %.3f\n", longDocument.cues.size(), residentMiB(),
                double(wall.elapsed()) / 1000.0 / longSeconds);
    return 0;
}
