/*
 * Checks what an audio export leaves on disk when it succeeds, fails or is cancelled. The
 * installed ffmpeg and ffprobe cover the real format and a video without sound; small shell
 * scripts stand in for ffmpeg where a test needs a run that writes nothing or one that hangs. The
 * rule common to the tests is that a finished file appears under the requested name and no
 * temporary stays beside it.
 */
#include "Services/Subtitle/SubtitleAudioExporter.h"

#include "Foundation/CancellationError.h"
#include "Models/KadrelError.h"
#include "Services/FFmpegRunner.h"
#include "Services/ProjectRepository.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/OutputTemporaries.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Mode = SubtitleAudioExporter::ExportMode;

// The first audio stream's codec, channels and sample rate as ffprobe reports them.
QJsonObject probeAudio(const QString &path)
{
    QProcess probe;
    probe.start(MediaToolTestSupport::systemTools().ffprobeURL(),
                {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name,channels,sample_rate",
                 "-show_entries", "format=format_name", "-of", "json", path});
    probe.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    // If ffprobe fails, its output parses to an empty object and the fields come back empty, so
    // the caller's comparisons fail rather than this helper. ffprobe gives sample_rate as a string
    // but channels as a number, hence toString for one and toInt for the other.
    QJsonObject stream = root.value("streams").toArray().first().toObject();
    stream.insert("format_name", root.value("format").toObject().value("format_name"));
    return stream;
}

// Exceptions other than KadrelError pass through and fail the test. If the export succeeds, the
// userCancelled returned at the end is a filler that also differs from the exportFailed both calls
// expect.
KadrelError::Case failureCase(const SubtitleAudioExporter &exporter, const QString &video, const QString &out)
{
    try {
        AsyncTest::run(exporter.exportAudio(video, out, Mode::mp3(32)));
    } catch (const KadrelError &e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "export succeeded";
    return KadrelError::Case::userCancelled;
}

} // namespace

TEST(SubtitleAudioExporterTest, RecognitionAudioIsMono16kHzMP3)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("clip.mp4");
    ASSERT_TRUE(TestMedia::makeClip(video, 3.0));
    const FFmpegRunner runner(MediaToolTestSupport::systemTools());
    const SubtitleAudioExporter exporter(runner);
    const QString out = ProjectRepository::dataDirectory(video) + "/clip-subtitle.mp3";
    AsyncTest::run(exporter.exportAudio(video, out, Mode::mp3(32)));

    const QJsonObject audio = probeAudio(out);
    EXPECT_EQ(audio.value("codec_name").toString(), "mp3");
    EXPECT_EQ(audio.value("channels").toInt(), 1);
    EXPECT_EQ(audio.value("sample_rate").toString(), "16000");
    EXPECT_EQ(audio.value("format_name").toString(), "mp3");
    // Hidden files are listed too, so a leftover temporary whose name starts with a dot would
    // show.
    EXPECT_EQ(QDir(QFileInfo(out).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"clip-subtitle.mp3"});
}

TEST(SubtitleAudioExporterTest, FailuresLeaveNoFile)
{
    QTemporaryDir dir;
    const QString silentVideo = dir.filePath("silent.mp4");
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=1", "-c:v", "libx264",
                                   "-preset", "ultrafast", silentVideo}));
    const FFmpegRunner runner(MediaToolTestSupport::systemTools());
    const SubtitleAudioExporter exporter(runner);
    EXPECT_EQ(failureCase(exporter, silentVideo, dir.filePath("out/a.mp3")), KadrelError::Case::exportFailed);
    EXPECT_TRUE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // This ffmpeg reports success but writes no output, so exit code 0 alone must not count as a
    // finished export.
    const FFmpegRunner quiet(MediaToolTestSupport::fakeFFmpeg(dir.path(), "exit 0\n"));
    const SubtitleAudioExporter nothingWritten(quiet);
    EXPECT_EQ(failureCase(nothingWritten, silentVideo, dir.filePath("out/b.mp3")), KadrelError::Case::exportFailed);
}

TEST(SubtitleAudioExporterTest, CancelledExportKeepsTheEarlierFileAndLeavesNoPartial)
{
    QTemporaryDir dir;
    // Writes a few bytes into its output (the last argument), then runs until stopped.
    const FFmpegRunner runner(MediaToolTestSupport::fakeFFmpeg(
        dir.path(), "for last; do :; done\nprintf partial > \"$last\"\nexec sleep 60\n"));
    const SubtitleAudioExporter exporter(runner);
    const QString out = dir.filePath("a.mp3");
    {
        QFile earlier(out);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("complete");
    }
    CancellationToken token;
    std::exception_ptr error;
    bool done = false;
    // The captures live in the lambda object, not in the coroutine, so run has to stay alive until
    // the coroutine ends; a temporary lambda would leave them dangling.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            auto exporting = exporter.exportAudio(dir.filePath("v.mp4"), out, Mode::mp3(32), token);
            co_await std::move(exporting);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto task = run();
    // The fake has begun writing its output, beside the earlier file.
    const auto begun = [&] {
        const QStringList parts = temporariesOf(out);
        // The file may exist before printf has filled it, so its content is checked as well as its
        // presence. With no temporary yet, value(0) gives an empty path and the size check ends
        // the test early.
        QFile part(parts.value(0));
        return parts.size() == 1 && part.open(QIODevice::ReadOnly) && part.readAll() == "partial";
    };
    ASSERT_TRUE(AsyncTest::waitUntil(begun, 60000));
    token.cancel();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return done; }, 60000));
    // rethrow_exception on a null pointer is undefined, so the test must stop here if nothing was
    // thrown.
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), CancellationError);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "complete");
    EXPECT_EQ(temporariesOf(out), QStringList());
}
