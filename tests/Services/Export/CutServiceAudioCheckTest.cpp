#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/PublishedTextsGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

// An audio extract passes the same check as every other output before it
// takes its name: it is decoded, and one that came out empty, or whose
// sound runs shorter than its segment's, is removed and reported with the
// reason, in a run of several outputs as on its own — never as done.
namespace {

using namespace CutServiceTestSupport;

class CutServiceAudioCheckTest : public SourceClipTest
{
protected:
    void SetUp() override
    {
        SourceClipTest::SetUp();
        ASSERT_TRUE(m_tools.isValid());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    }

    void TearDown() override { LocalizationStore::shared().setSelection(m_language); }

    // An ffmpeg that writes video outputs as the real one does and the audio
    // extracts by `audio` (a shell snippet; "$last" is the file to write,
    // "$real" the real ffmpeg).
    ToolLocator ffmpegWritingAudioBy(const QString &audio) const
    {
        return scriptedFFmpeg(m_tools.path(), QStringLiteral("real='%1'\n"
                                                             "for last; do :; done\n"
                                                             "case \"$last\" in *.aac) ;; *) exec \"$real\" \"$@\";; esac\n")
                                                      .arg(realFFmpeg())
                                                  + audio);
    }

    QStringList filesIn(const QString &folder) const
    {
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_tools;
    const PublishedTextsGuard m_texts;
    const LocalizationStore::Selection m_language = LocalizationStore::shared().selection();
};

} // namespace

TEST_F(CutServiceAudioCheckTest, AnExtractThatIsNotItsSegmentsSoundIsReportedWithItsReason)
{
    struct Case {
        const char *what;
        const char *audio; // how the extract is written
        QString reason;    // what the failure says, given the file's name
    };
    const QString name = QStringLiteral("clip_091532-2-sound.aac");
    const Case cases[] = {
        {"nothing written", ": > \"$last\"\n", L10nRuntime::text(L10nKeys::Reason::outputEmpty, {name})},
        {"cut to a third",
         "\"$real\" \"$@\" || exit $?\n"
         "head -c $(( $(stat -c %s \"$last\") / 3 )) \"$last\" > \"$last.part\"\n"
         "cat \"$last.part\" > \"$last\"\n"
         "rm \"$last.part\"\n",
         QString()},
        {"a second of sound",
         "\"$real\" -nostdin -v error -y -f lavfi -i sine=duration=1 -c:a aac -f adts \"$last\"\n",
         L10nRuntime::text(L10nPlatformKeys::Export::tooShort, {name, QStringLiteral("1.0"), QStringLiteral("4.00")})
             .section(QStringLiteral("1.0"), 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-'));
        const FFmpegRunner runner(ffmpegWritingAudioBy(QString::fromLatin1(c.audio)));
        CutService service(runner, m_videoService, m_metadataService, noHardware());

        // In a run: the video is written, the sound is that output's failure.
        SegmentProperties video(0);
        video.exportSettings = masterSettings();
        SegmentProperties audio(1);
        audio.name = QStringLiteral("sound");
        audio.exportSettings = *ExportParamsBuilder::buildPresetExportParams(ExportType::audio, nullptr);
        const QList<CutService::Segment> segments{{CutSegment{0, 0, 2, 2}, video}, {CutSegment{1, 2, 6, 4}, audio}};
        const StreamOutcome run = AsyncTest::run(drain(service.cutVideo(
            m_source, segments, QString(), {{0, path(folder + "-run")}, {1, path(folder + "-run")}}, true)));
        ASSERT_FALSE(run.error) << run.error->message().toStdString();
        ASSERT_TRUE(run.completed());
        EXPECT_EQ(run.completed()->outputFiles.size(), 1);
        ASSERT_EQ(run.completed()->failedOutputs.size(), 1);
        const ExportResult::FailedOutput failed = run.completed()->failedOutputs.first();
        EXPECT_EQ(failed.segmentId, 1);
        EXPECT_TRUE(failed.message.contains(name)) << failed.message.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(failed.message.contains(c.reason)) << failed.message.toStdString();
        }
        EXPECT_EQ(filesIn(folder + "-run").size(), 1) << filesIn(folder + "-run").join(' ').toStdString();

        // On its own: the extract's error, nothing written.
        const StreamOutcome single = AsyncTest::run(drain(service.extractAudio(
            m_source, 2, 6, QStringLiteral("sound"), QString(), path(folder + "-single"), false)));
        ASSERT_TRUE(single.error);
        EXPECT_FALSE(single.completed());
        EXPECT_EQ(single.error->errorCase(), KadrelError::Case::exportFailed);
        EXPECT_TRUE(filesIn(folder + "-single").isEmpty()) << filesIn(folder + "-single").join(' ').toStdString();
    }
}
