#include "Foundation/TimeUtils.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/OddMedia.h"
#include "support/PublishedTextsGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

// A recording whose clock jumps back (a recorder that restarted it, files
// joined byte for byte) holds on the timeline only what comes before the
// jump. Export All gives every segment cut there, video or sound, as an exact
// copy of that part, the last one ending at the jump; a segment that lies
// after the jump (a project cut before its frames were known) is refused,
// saying where the jump is and what to do, and is never written.
namespace {

using namespace CutServiceTestSupport;

QTemporaryDir &workDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

// A recording whose clock starts again at 2.24 s, as its maker writes it.
struct Source {
    const char *name;
    std::function<bool(const QString &)> make;
};

void PrintTo(const Source &source, std::ostream *out)
{
    *out << source.name;
}

// The source's file, made once for the program.
QString jumpingSource(const Source &source)
{
    static QMap<QString, QString> made;
    const QString name = QString::fromLatin1(source.name);
    if (!made.contains(name)) {
        const QString path = workDirectory().filePath(name);
        made.insert(name, source.make(path) ? path : QString());
    }
    return made.value(name);
}

SegmentExportSettings audioSettings()
{
    return *ExportParamsBuilder::buildPresetExportParams(ExportType::audio, nullptr);
}

class CutServiceClockJumpTest : public ::testing::TestWithParam<Source>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(workDirectory().isValid());
        m_source = jumpingSource(GetParam());
        ASSERT_FALSE(m_source.isEmpty());
        m_info = AsyncTest::run(m_videoService.videoInfo(m_source));
        m_frames = AsyncTest::run(m_videoService.frames().frames(m_source, m_info));
        ASSERT_TRUE(m_frames.index);
        ASSERT_TRUE(m_frames.index->jump());
        ASSERT_EQ(m_frames.index->size(), 56);
        // The reasons are read in the active language.
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    }

    void TearDown() override { LocalizationStore::shared().setSelection(m_language); }

    // One run of the segments [cuts[i], cuts[i + 1]) into `folder`.
    StreamOutcome exportAll(const QList<double> &cuts, const QString &folder,
                            std::optional<SegmentExportSettings> settings = std::nullopt)
    {
        QList<CutService::Segment> segments;
        QMap<qint64, QString> directories;
        for (int i = 0; i + 1 < cuts.size(); ++i) {
            SegmentProperties properties(i);
            properties.exportSettings = settings;
            segments.append({CutSegment{i, cuts.at(i), cuts.at(i + 1), cuts.at(i + 1) - cuts.at(i)}, properties});
            directories.insert(i, this->folder(folder));
        }
        return AsyncTest::run(drain(m_service.cutVideo(m_source, segments, QString(), directories, true)));
    }

    // The reason a segment after the jump is refused with, as the receipt shows it.
    QString refusal(const QString &fileName) const
    {
        return KadrelError::exportFailed(
                   L10nRuntime::text(L10nKeys::Reason::pastClockJump,
                                     {fileName, TimeUtils::formatTime(m_frames.index->jump()->at)}))
            .message();
    }

    // A folder of this source's own.
    QString folder(const QString &name) const
    {
        return workDirectory().filePath(QString::fromLatin1(GetParam().name) + QLatin1Char('-') + name);
    }

    QStringList filesIn(const QString &name) const
    {
        return QDir(folder(name)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    const PublishedTextsGuard m_texts;
    const LocalizationStore::Selection m_language = LocalizationStore::shared().selection();
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    FFmpegRunner m_runner{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, noHardware()};
    QString m_source;
    VideoInfo m_info;
    VideoFrameService::Frames m_frames;
};

} // namespace

TEST_P(CutServiceClockJumpTest, LosslessSegmentsBeforeTheJumpAreExactAndThoseAfterItAreRefusedSayingWhy)
{
    const QList<QByteArray> source = MediaCheck::pictures(m_source);
    ASSERT_GE(source.size(), 56);
    // Two cuts before the jump, the third segment running to the timeline's
    // end; then two segments where the clock has started again.
    const QList<int> firsts{0, 20, 40, 56};
    const double timelineEnd = m_frames.index->lastFrame() + 1 / m_info.frameRate;
    const QList<double> cuts{0, m_frames.index->timeOf(20), m_frames.index->timeOf(40), timelineEnd, 3.2, 4.48};
    const StreamOutcome outcome = exportAll(cuts, QStringLiteral("lossless"));
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    const QStringList outputs = outcome.completed()->outputFiles;
    ASSERT_EQ(outputs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QList<QByteArray> shown = MediaCheck::pictures(outputs.at(i));
        EXPECT_EQ(shown, source.mid(firsts.at(i), firsts.at(i + 1) - firsts.at(i)))
            << "shows " << MediaCheck::describe(shown, source);
        EXPECT_EQ(MediaCheck::decodeErrors(outputs.at(i)), QString());
    }
    const QList<ExportResult::FailedOutput> failed = outcome.completed()->failedOutputs;
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.at(0).segmentId, 3);
    EXPECT_EQ(failed.at(1).segmentId, 4);
    for (const ExportResult::FailedOutput &refused : failed) {
        EXPECT_TRUE(refused.message.contains(TimeUtils::formatTime(m_frames.index->jump()->at)))
            << refused.message.toStdString();
        const QString fileName = refused.message.section(QStringLiteral("“"), 1).section(QStringLiteral("”"), 0, 0);
        EXPECT_EQ(refused.message, refusal(fileName));
    }
    EXPECT_EQ(filesIn(QStringLiteral("lossless")).size(), 3) << filesIn(QStringLiteral("lossless")).join(' ').toStdString();
}

TEST_P(CutServiceClockJumpTest, AudioExtractsStopAtTheJumpAndAreRefusedAfterIt)
{
    const double timelineEnd = m_frames.index->lastFrame() + 1 / m_info.frameRate;
    // The third segment runs past the jump: its sound ends there.
    const QList<double> cuts{0, 0.8, 1.6, 2.5, 4.48};
    const StreamOutcome outcome = exportAll(cuts, QStringLiteral("audio"), audioSettings());
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    const QStringList outputs = outcome.completed()->outputFiles;
    ASSERT_EQ(outputs.size(), 3);
    const QList<double> lengths{0.8, 0.8, timelineEnd - 1.6};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::optional<MediaFacts> facts = probe(outputs.at(i));
        ASSERT_TRUE(facts);
        EXPECT_NEAR(facts->duration, lengths.at(i), 0.05);
    }
    ASSERT_EQ(outcome.completed()->failedOutputs.size(), 1);
    const ExportResult::FailedOutput refused = outcome.completed()->failedOutputs.first();
    EXPECT_EQ(refused.segmentId, 3);
    EXPECT_TRUE(refused.message.contains(TimeUtils::formatTime(m_frames.index->jump()->at)))
        << refused.message.toStdString();
    EXPECT_EQ(filesIn(QStringLiteral("audio")).size(), 3) << filesIn(QStringLiteral("audio")).join(' ').toStdString();

    // The whole file's sound is what comes before the jump, and a range after
    // it is refused on its own too.
    const StreamOutcome whole = AsyncTest::run(drain(m_service.extractAudio(
        m_source, 0, 0, QStringLiteral("whole"), QString(), folder(QStringLiteral("whole")), true)));
    ASSERT_FALSE(whole.error) << whole.error->message().toStdString();
    ASSERT_TRUE(whole.completed());
    const std::optional<MediaFacts> facts = probe(whole.completed()->outputFiles.first());
    ASSERT_TRUE(facts);
    EXPECT_NEAR(facts->duration, timelineEnd, 0.05);
    const StreamOutcome after = AsyncTest::run(drain(m_service.extractAudio(
        m_source, 3, 4, QStringLiteral("after"), QString(), folder(QStringLiteral("after")), true)));
    ASSERT_TRUE(after.error);
    EXPECT_FALSE(after.completed());
    EXPECT_TRUE(after.error->message().contains(TimeUtils::formatTime(m_frames.index->jump()->at)))
        << after.error->message().toStdString();
    EXPECT_TRUE(filesIn(QStringLiteral("after")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sources, CutServiceClockJumpTest,
                         ::testing::Values(Source{"restarted.mkv", OddMedia::jumpingMatroska},
                                           Source{"joined.ts", OddMedia::jumpingTransportStream}),
                         [](const ::testing::TestParamInfo<Source> &info) {
                             return std::string(info.param.name).substr(0, std::string(info.param.name).find('.'));
                         });
