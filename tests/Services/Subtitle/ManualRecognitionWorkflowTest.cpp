/*
 * Runs the manual subtitle path with the installed ffmpeg on short generated clips: export the
 * audio, fill in the JSON template written beside it, select that file, commit it to the
 * repository. One workflow, built on a runner, exporter, repository and video service, carries the
 * state. After configure, exportAudio leads to the fillResult step, selectResult to importResult,
 * and commitImport stores the document. The tests also cover refused overwrites, resets, and the
 * timing of audio copied without re-encoding.
 */
#include "Services/Subtitle/ManualRecognitionWorkflow.h"

#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/FFmpegRunner.h"
#include "Services/Subtitle/SubtitleAudioExporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/MediaCheck.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using Step = ManualRecognitionWorkflow::Step;
using Quality = ManualRecognitionAudioQuality;

// Members are built in declaration order, and that order matters: folder uses dir, the exporter
// takes the runner, and the workflow takes the exporter, repository and video service, so it has
// to come last.
class ManualRecognitionWorkflowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        clipDir = new QTemporaryDir;
        ASSERT_TRUE(TestMedia::makeClip(clipDir->filePath("clip.mp4"), 3.0));
    }
    static void TearDownTestSuite()
    {
        delete clipDir;
        clipDir = nullptr;
    }
    // Each test works on its own copy, so one test's stored subtitles are not another's.
    void SetUp() override { ASSERT_TRUE(QFile::copy(clipDir->filePath("clip.mp4"), clip())); }
    QString clip() const { return dir.filePath("video/clip.mp4"); }

    // A file that cannot be opened reads as empty bytes, just like an empty one. Passed to
    // nlohmann::json::parse, a missing template therefore shows up as a parse exception.
    QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The QFile closes on return, so the bytes are on disk before the workflow opens the path. A
    // failed ASSERT leaves this helper, not the calling test.
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static inline QTemporaryDir *clipDir = nullptr;
    QTemporaryDir dir;
    // Initialised for its side effect: QFile::copy creates no directories, so SetUp's copy would
    // fail without it.
    bool folder = QDir().mkpath(dir.filePath("video"));
    FFmpegRunner runner{MediaToolTestSupport::systemTools()};
    SubtitleAudioExporter exporter{runner};
    SubtitleDocumentRepository repository;
    VideoService videoService{MediaToolTestSupport::systemTools()};
    ManualRecognitionWorkflow workflow{exporter, repository, videoService};
};

} // namespace

TEST_F(ManualRecognitionWorkflowTest, EndToEndFromAudioToStoredDocument)
{
    workflow.configure(clip(), 3.0);
    QSignalSpy busy(&workflow, &ManualRecognitionWorkflow::busyChanged);
    // The name asked for ends in .wav, but this quality writes MP3: the path becomes clip.mp3, and
    // the template takes the same stem.
    AsyncTest::run(workflow.exportAudio(dir.filePath("clip.wav"), Quality::kbps32));
    EXPECT_EQ(busy.count(), 2);
    ASSERT_FALSE(workflow.errorMessage()) << workflow.errorMessage()->toStdString();
    EXPECT_EQ(workflow.step(), Step::fillResult);
    EXPECT_EQ(workflow.audioPath(), dir.filePath("clip.mp3"));
    const QString templatePath = dir.filePath("clip-subtitle.json");
    EXPECT_EQ(workflow.templatePath(), templatePath);
    EXPECT_TRUE(QFileInfo(dir.filePath("clip.mp3")).size() > 0);

    nlohmann::json doc = nlohmann::json::parse(read(templatePath).toStdString());
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        keys.push_back(it.key());
    // nlohmann::json keeps object keys sorted, so this says nothing about their order in the file.
    // Comparing the whole list catches an extra key too.
    EXPECT_EQ(keys, (std::vector<std::string>{"capabilities", "cues", "language", "schema", "source", "video"}));
    EXPECT_EQ(doc["language"], "zh-CN");
    EXPECT_EQ(doc["source"]["kind"], "manual");
    EXPECT_EQ(doc["video"]["durationMs"], 3000);
    EXPECT_EQ(doc["video"]["path"], clip().toStdString());
    EXPECT_TRUE(doc["video"].contains("sizeBytes"));

    // The user fills the template in.
    doc["cues"] = nlohmann::json::parse(R"([{"id": "", "startMs": 1500, "endMs": 2500, "text": "second"},
                                            {"id": "", "startMs": 100, "endMs": 900, "text": "first"}])");
    // The cue at 1500 ms stands before the one at 100 ms, and both ids are empty; the import has
    // to sort them so that "first" leads.
    write(templatePath, QByteArray::fromStdString(doc.dump()));

    AsyncTest::run(workflow.selectResult(templatePath));
    EXPECT_EQ(workflow.step(), Step::importResult);
    ASSERT_TRUE(workflow.preparation());
    EXPECT_TRUE(workflow.preparation()->report.canImport());

    const auto stored = AsyncTest::run(workflow.commitImport());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->cues.at(0).text, "first");
    EXPECT_EQ(stored->source.kind, SubtitleSource::Kind::manual);
    EXPECT_EQ(repository.load(clip())->cues, stored->cues);
    EXPECT_EQ(workflow.step(), Step::importResult);

    // Exporting the same audio again keeps the filled-in result beside it.
    const QByteArray filled = read(templatePath);
    // clip.mp3 already exists, yet this passes without the overwrite argument, because the path
    // asked for is the path written. The stem, and so the template path, is unchanged.
    AsyncTest::run(workflow.exportAudio(dir.filePath("clip.mp3"), Quality::kbps64));
    EXPECT_FALSE(workflow.errorMessage());
    EXPECT_EQ(read(templatePath), filled);
    // An explicit regeneration replaces it.
    workflow.regenerateTemplate();
    EXPECT_TRUE(nlohmann::json::parse(read(templatePath).toStdString())["cues"].empty());
}

TEST_F(ManualRecognitionWorkflowTest, RenamedTargetNeverReplacesAnotherFileUnasked)
{
    workflow.configure(clip(), 3.0);
    write(dir.filePath("Clip.MP3"), "");
    AsyncTest::run(workflow.exportAudio(dir.filePath("Clip.MP3"), Quality::kbps64));
    EXPECT_EQ(workflow.audioPath(), dir.filePath("Clip.MP3")) << "the extension comparison ignores case";

    write(dir.filePath("other.mp3"), "keep me");
    // The extension change turns other.wav into other.mp3, a file the caller did not name. The
    // export must stop with an error unless the third argument, used below, permits replacing it.
    AsyncTest::run(workflow.exportAudio(dir.filePath("other.wav"), Quality::kbps32));
    EXPECT_EQ(workflow.errorMessage(), KadrelError::fileAlreadyExists(dir.filePath("other.mp3")).message());
    EXPECT_EQ(read(dir.filePath("other.mp3")), "keep me");
    EXPECT_EQ(workflow.audioPath(), dir.filePath("Clip.MP3")) << "a failed export keeps the earlier files";
    EXPECT_FALSE(workflow.isBusy());

    AsyncTest::run(workflow.exportAudio(dir.filePath("other.wav"), Quality::kbps32, true));
    EXPECT_FALSE(workflow.errorMessage());
    EXPECT_EQ(workflow.audioPath(), dir.filePath("other.mp3"));
}

TEST_F(ManualRecognitionWorkflowTest, ConfigureResetsAndErrorsShow)
{
    workflow.regenerateTemplate();
    EXPECT_FALSE(workflow.errorMessage()) << "without a video nothing is written";

    // Duration 0 means unknown: the template exported below leaves durationMs out instead of
    // writing 0. Regenerating with a video but no audio is an error, while without a video it did
    // nothing.
    workflow.configure(clip(), 0);
    workflow.regenerateTemplate();
    EXPECT_EQ(workflow.errorMessage(),
              KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::audioExportFirst)).message());

    AsyncTest::run(workflow.exportAudio(dir.filePath("a.mp3"), Quality::kbps32));
    EXPECT_FALSE(nlohmann::json::parse(read(dir.filePath("a-subtitle.json")).toStdString())["video"].contains("durationMs"));
    workflow.configure(clip(), 0);
    EXPECT_EQ(workflow.step(), Step::fillResult) << "the same video and duration keep the progress";
    // The path is the same; the change from 0 to 3.0 s is enough by itself to drop the step and
    // both file paths.
    workflow.configure(clip(), 3.0);
    EXPECT_EQ(workflow.step(), Step::exportAudio);
    EXPECT_FALSE(workflow.audioPath() || workflow.templatePath());

    write(dir.filePath("bad.srt"), "");
    EXPECT_THROW(AsyncTest::run(workflow.selectResult(dir.filePath("bad.txt"))), KadrelError);
    EXPECT_TRUE(workflow.errorMessage());
    EXPECT_EQ(workflow.step(), Step::exportAudio);

    // An empty .srt can still be selected: the step advances and the problem sits in the report.
    // commitImport then returns nothing and stores nothing, so it holds to the report's verdict.
    AsyncTest::run(workflow.selectResult(dir.filePath("bad.srt")));
    EXPECT_EQ(workflow.step(), Step::importResult);
    EXPECT_FALSE(workflow.preparation()->report.canImport());
    EXPECT_FALSE(AsyncTest::run(workflow.commitImport()));
    EXPECT_FALSE(repository.fileExists(clip()));

    EXPECT_EQ(AsyncTest::run(workflow.audioFileExtension(Quality::source)), "m4a");
    EXPECT_EQ(AsyncTest::run(workflow.audioFileExtension(Quality::kbps64)), "mp3");
}

TEST_F(ManualRecognitionWorkflowTest, OriginalAudioLinesUpWithTheVideosSoundToTheMillisecond)
{
    // A sweep starts at 1.529 s in the video's sound; the audio copied out for
    // a recogniser elsewhere must have it at the same time, or every cue made
    // from it is late by the encoder's first samples (64 ms for AAC at 16 kHz).
    struct Row {
        const char *codec;
        const char *rate;
        const char *extension;
    };
    const std::vector<Row> rows{
        {"aac", "16000", "m4a"}, {"aac", "48000", "m4a"}, {"ac3", "48000", "m4a"},
        {"eac3", "48000", "m4a"}, {"libmp3lame", "44100", "mp3"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.codec) + " at " + row.rate);
        const QString video = dir.filePath(QStringLiteral("video/%1-%2.mp4").arg(row.codec, row.rate));
        // The tone's frequency is 300 + 1800 * (t - 1.529) Hz, rising from 300 Hz to about 1868 Hz
        // at 2.4 s. Because it keeps changing, the two sounds line up at one shift, where a steady
        // tone would match again after each period. It stays well below 8 kHz, the limit at a 16
        // kHz rate.
        ASSERT_TRUE(TestMedia::ffmpeg(
            {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-f", "lavfi", "-i",
             QStringLiteral("aevalsrc='if(between(t,1.529,2.4),0.7*sin(2*PI*(300*(t-1.529)+900*(t-1.529)^2)),0)'"
                            ":s=%1:d=4").arg(row.rate),
             "-c:v", "libx264", "-preset", "ultrafast", "-c:a", row.codec, "-shortest", video}));
        workflow.configure(video, 4.0);
        AsyncTest::run(workflow.exportAudio(dir.filePath(QStringLiteral("%1-%2.mp3").arg(row.codec, row.rate)),
                                            Quality::source));
        ASSERT_FALSE(workflow.errorMessage()) << workflow.errorMessage()->toStdString();
        ASSERT_TRUE(workflow.audioPath());
        EXPECT_EQ(QFileInfo(*workflow.audioPath()).suffix(), QString::fromLatin1(row.extension));
        // Still the source's own stream, copied.
        const auto written = MediaCheck::streams(*workflow.audioPath());
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written.at(0).codec, MediaCheck::streams(video).at(1).codec);

        const std::vector<float> source = MediaCheck::sound(video);
        const std::vector<float> copied = MediaCheck::sound(*workflow.audioPath());
        const auto shift = MediaCheck::soundShift(copied, source, 1.45, 0, 0.1);
        ASSERT_TRUE(shift);
        // One AAC frame is 1024 samples, 64 ms at 16 kHz and 21.3 ms at 48 kHz, so a copy that
        // slips by a single frame is far outside this 1 ms.
        EXPECT_LE(std::abs(*shift), 0.001) << "the copy is " << *shift * 1000 << " ms off";
    }
}
