#include "Services/Subtitle/ManualRecognitionWorkflow.h"

#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/FFmpegRunner.h"
#include "Services/Subtitle/SubtitleAudioExporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using Step = ManualRecognitionWorkflow::Step;
using Quality = ManualRecognitionAudioQuality;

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

    QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static inline QTemporaryDir *clipDir = nullptr;
    QTemporaryDir dir;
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
    EXPECT_EQ(keys, (std::vector<std::string>{"capabilities", "cues", "language", "schema", "source", "video"}));
    EXPECT_EQ(doc["language"], "zh-CN");
    EXPECT_EQ(doc["source"]["kind"], "manual");
    EXPECT_EQ(doc["video"]["durationMs"], 3000);
    EXPECT_EQ(doc["video"]["path"], clip().toStdString());
    EXPECT_TRUE(doc["video"].contains("sizeBytes"));

    // The user fills the template in.
    doc["cues"] = nlohmann::json::parse(R"([{"id": "", "startMs": 1500, "endMs": 2500, "text": "second"},
                                            {"id": "", "startMs": 100, "endMs": 900, "text": "first"}])");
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

    workflow.configure(clip(), 0);
    workflow.regenerateTemplate();
    EXPECT_EQ(workflow.errorMessage(),
              KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::audioExportFirst)).message());

    AsyncTest::run(workflow.exportAudio(dir.filePath("a.mp3"), Quality::kbps32));
    EXPECT_FALSE(nlohmann::json::parse(read(dir.filePath("a-subtitle.json")).toStdString())["video"].contains("durationMs"));
    workflow.configure(clip(), 0);
    EXPECT_EQ(workflow.step(), Step::fillResult) << "the same video and duration keep the progress";
    workflow.configure(clip(), 3.0);
    EXPECT_EQ(workflow.step(), Step::exportAudio);
    EXPECT_FALSE(workflow.audioPath() || workflow.templatePath());

    write(dir.filePath("bad.srt"), "");
    EXPECT_THROW(AsyncTest::run(workflow.selectResult(dir.filePath("bad.txt"))), KadrelError);
    EXPECT_TRUE(workflow.errorMessage());
    EXPECT_EQ(workflow.step(), Step::exportAudio);

    AsyncTest::run(workflow.selectResult(dir.filePath("bad.srt")));
    EXPECT_EQ(workflow.step(), Step::importResult);
    EXPECT_FALSE(workflow.preparation()->report.canImport());
    EXPECT_FALSE(AsyncTest::run(workflow.commitImport()));
    EXPECT_FALSE(repository.fileExists(clip()));

    EXPECT_EQ(AsyncTest::run(workflow.audioFileExtension(Quality::source)), "aac");
    EXPECT_EQ(AsyncTest::run(workflow.audioFileExtension(Quality::kbps64)), "mp3");
}
