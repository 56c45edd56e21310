/*
 * Drives the export service through single segments, whole runs and audio extraction, then checks
 * three things: the stream of events, the files left on disk and the error that ended the run. The
 * fixture's helpers start an export, drain its stream into one outcome and block until it ends, so
 * a test body reads as plain sequential code. Where the order of the service's steps matters, the
 * tests pin it by what must not have happened yet: no prepared event, no output folder, no earlier
 * file touched. Picture-exact encodes are checked by matching shrunken grey pictures of the output
 * to those of the source.
 */
#include "Localization/L10nKeys/ExportOptions.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/Video/VideoFrameIndex.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/PublishedTextsGuard.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <unistd.h>

using namespace CutServiceTestSupport;

namespace {

// Fingerprints a file's content so that a test can show it was left alone or replaced. An
// unreadable file gives an empty array, so two missing files would compare equal: take the first
// digest only once the file is known to exist.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Export tests on real ffmpeg and ffprobe, each in a folder of its own with a
// copy of the generated clip named "clip.mp4".
class CutServiceExportTest : public SourceClipTest
{
protected:
    // Exports one range and returns everything its stream delivered. An absent directory means
    // "out", and the segment id is fixed at 7, which the prepared event is expected to carry back.
    // Pass std::nullopt explicitly for an unnamed segment, because leaving the argument out names
    // it "goal".
    StreamOutcome single(const SegmentExportSettings &settings, double start, double end, bool overwrite,
                         const std::optional<QString> &name = QStringLiteral("goal"),
                         const QString &directory = QString())
    {
        return AsyncTest::run(drain(m_service.cutSingleSegment(
            m_source, start, end, settings, name, name, QStringLiteral("cam"),
            directory.isEmpty() ? path(QStringLiteral("out")) : directory, overwrite, 7)));
    }

    // Runs a batch over the given segments; an empty source stands for the fixture's own clip.
    // Directories are keyed by segment id, not by position, so a segment without an entry has no
    // destination.
    StreamOutcome wholeRun(const QList<CutService::Segment> &segments, const QMap<qint64, QString> &directories,
                           const QString &source = QString(), bool overwrite = false)
    {
        return AsyncTest::run(drain(
            m_service.cutVideo(source.isEmpty() ? m_source : source, segments, QString(), directories, overwrite)));
    }

    // Builds a segment whose stored length is derived from its bounds, so the two cannot disagree.
    // Without settings the segment is left for the service to resolve, which the whole-run test
    // expects to come out as a master copy.
    static CutService::Segment segment(int id, double start, double end, bool discarded = false,
                                       std::optional<QString> name = std::nullopt,
                                       std::optional<SegmentExportSettings> settings = std::nullopt)
    {
        return CutService::Segment{CutSegment{id, start, end, end - start},
                                   SegmentProperties(id, std::move(name), std::nullopt, discarded, false, false,
                                                     std::move(settings))};
    }

    // What the prober throws for the file (a throwing task never ends a blocking wait).
    QCoro::Task<KadrelError::Case> probeErrorCase(QString file)
    {
        // Catching inside the coroutine turns the failure into an ordinary return value, so the
        // task completes normally and AsyncTest::run can wait for it. The file name is a by-value
        // parameter because it has to live in the coroutine frame across the await.
        try {
            auto probing = m_videoService.videoInfo(file);
            co_await std::move(probing);
        } catch (const KadrelError &error) {
            co_return error.errorCase();
        }
        // Reached only when the probe succeeded. The failure is recorded here, and the case
        // returned after it is just a value to satisfy the return type.
        ADD_FAILURE() << "probed as a video: " << file.toStdString();
        co_return KadrelError::Case::toolNotFound;
    }

    // Members are constructed in declaration order and m_service is built from the others, so it
    // has to stay last. The video and metadata services it also takes come from the base class,
    // which is constructed before these.
    FFmpegRunner m_runner{systemTools()};
    HardwareEncoderService m_hardware{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, m_hardware};
};

} // namespace

TEST_F(CutServiceExportTest, MasterSegmentIsPreparedProgressesAndCompletesThenRefusesToOverwrite)
{
    const StreamOutcome first = single(masterSettings(), 2.0, 6.0, false);
    ASSERT_FALSE(first.error) << first.error->message().toStdString();
    // The smallest complete run has three events: prepared, at least one progress and completed.
    ASSERT_GE(first.events.size(), 3);
    EXPECT_EQ(first.events.first().kind(), ExportEvent::Kind::prepared);
    EXPECT_EQ(first.events.last().kind(), ExportEvent::Kind::completed);
    EXPECT_EQ(first.count(ExportEvent::Kind::prepared), 1);
    EXPECT_EQ(first.count(ExportEvent::Kind::completed), 1);
    EXPECT_GE(first.count(ExportEvent::Kind::progress), 1);
    ASSERT_EQ(first.prepared()->size(), 1);
    EXPECT_EQ(first.prepared()->first().segmentId, 7);
    EXPECT_EQ(first.prepared()->first().settings.type, ExportType::master);

    const QString expected = path(QStringLiteral("out/cam_091532-goal.mp4"));
    ASSERT_EQ(first.completed()->outputFiles, QStringList{expected});
    EXPECT_GT(first.completed()->duration, 0);
    for (const ExportProgressState &p : first.progress()) {
        EXPECT_EQ(p.segmentIndex, 0);
        EXPECT_EQ(p.segmentOutputIndex, 1);
        EXPECT_EQ(p.totalSegments, 1);
        // With a single segment its share is the whole run, so the two percentages must agree at
        // each step.
        EXPECT_EQ(p.overallPercent, p.segmentPercent);
        EXPECT_EQ(p.exportType, "master");
        EXPECT_TRUE(p.exportParams.contains("copy"));
    }
    const auto facts = probe(expected);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->videoCodec, "h264");
    EXPECT_EQ(facts->width, 1920);
    EXPECT_NEAR(facts->duration, 4.0, 1.0); // stream copy starts on a keyframe, one GOP is 1 s

    // The probe above has already read this file, so the digest is of real content and the
    // comparison after the refused export means something.
    const QByteArray before = digest(expected);
    // Same range, name and folder as before, so the planned path is the same and the existing file
    // blocks it.
    const StreamOutcome again = single(masterSettings(), 2.0, 6.0, false);
    ASSERT_TRUE(again.error);
    EXPECT_EQ(again.error->errorCase(), KadrelError::Case::fileAlreadyExists);
    EXPECT_EQ(again.error->detail(), expected);
    EXPECT_EQ(again.count(ExportEvent::Kind::prepared), 1); // still announced, so the project keeps the settings
    EXPECT_EQ(again.count(ExportEvent::Kind::progress), 0);
    EXPECT_EQ(again.count(ExportEvent::Kind::completed), 0);
    EXPECT_EQ(digest(expected), before);

    // With overwriting allowed the output takes the same path again instead of a numbered variant
    // beside it.
    const StreamOutcome confirmed = single(masterSettings(), 2.0, 6.0, true);
    ASSERT_FALSE(confirmed.error);
    EXPECT_EQ(confirmed.completed()->outputFiles, QStringList{expected});
}

TEST_F(CutServiceExportTest, BuiltInPresetP01IsSoftware720pWithCompleteSnapshots)
{
    const auto p01 = ExportParamsBuilder::buildBuiltInPresetExportParams(QStringLiteral("kadrel.builtin.p01"), nullptr);
    ASSERT_TRUE(p01);
    // No name is given, so the file name ends after the time: a start of 1.0 s gives cam_091531,
    // one second after the 09:15:30 that a start of 0 yields.
    const StreamOutcome outcome = single(*p01, 1.0, 3.0, false, std::nullopt);
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.prepared());
    const SegmentExportSettings &resolved = outcome.prepared()->first().settings;
    EXPECT_FALSE(resolved.useHardwareEncoder); // no VA-API device here
    EXPECT_EQ(resolved.paramVersion, 2);
    ASSERT_TRUE(resolved.resolvedSnapshots);
    EXPECT_TRUE(resolved.resolvedSnapshots->isComplete);
    ASSERT_FALSE(resolved.resolvedSnapshots->softwarePath() == std::nullopt);
    for (const ResolvedPathSnapshot &snapshotPath : resolved.resolvedSnapshots->paths)
        EXPECT_TRUE(snapshotPath.isUsable());

    ASSERT_EQ(outcome.completed()->outputFiles, QStringList{path(QStringLiteral("out/cam_091531.mp4"))});
    const auto facts = probe(outcome.completed()->outputFiles.first());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->videoCodec, "h264");
    EXPECT_EQ(facts->width, 1280);
    EXPECT_EQ(facts->height, 720);
    EXPECT_EQ(facts->audioCodec, "aac");
    // The encoder only aims at its target rate, so anything from 120000 to 136000 bits per second
    // is accepted.
    EXPECT_NEAR(double(facts->audioBitRate), 128000.0, 8000.0);
    // The last progress state is the one read, since it describes the path the encode ended on:
    // software, with libx264 among its parameters.
    const ExportProgressState last = outcome.progress().last();
    EXPECT_EQ(last.exportType, "kadrel.builtin.p01");
    EXPECT_FALSE(last.exportIsHardware);
    EXPECT_TRUE(last.exportParams.contains("libx264"));
}

TEST_F(CutServiceExportTest, EveryScalingPresetGivesAnOddSizedSourceEvenSizesAndAFile)
{
    // H.264 takes only even sizes: 214x160 scaled to 720 lines would be 963 wide.
    for (const char *size : {"214x160", "160x214"}) {
        // The size goes into the file name so that the landscape and the portrait clip can lie
        // side by side in the test's folder.
        const QString source = path(QStringLiteral("odd-%1.mp4").arg(QLatin1String(size)));
        ASSERT_TRUE(TestMedia::makeClip(source, 1.0, QString::fromLatin1(size)));
        for (const QString &id : ExportPresetCatalog::presetIDs()) {
            const auto preset = ExportParamsBuilder::buildBuiltInPresetExportParams(id, nullptr);
            ASSERT_TRUE(preset);
            // A preset without a target size has no scaled side to compare with, so it is passed
            // over.
            if (!preset->size)
                continue;
            SCOPED_TRACE((QLatin1String(size) + QLatin1Char(' ') + id).toStdString());
            // One folder for each pair of size and preset. The base name and start are the same
            // throughout and overwriting is off, so a shared folder could make a later export fail
            // on an earlier one's file.
            const QString directory = path(QStringLiteral("out-%1-%2").arg(QLatin1String(size), id));
            const StreamOutcome outcome = AsyncTest::run(drain(m_service.cutSingleSegment(
                source, 0.0, 0.4, *preset, std::nullopt, std::nullopt, QStringLiteral("odd"), directory, false, 7)));
            ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
            ASSERT_TRUE(outcome.completed());
            ASSERT_EQ(outcome.completed()->outputFiles.size(), 1);
            const auto facts = probe(outcome.completed()->outputFiles.first());
            ASSERT_TRUE(facts);
            // Rounding must happen on the side that is derived from the other: 214 × 720 / 160 is
            // 963, which has to become an even neighbour before the encoder sees it.
            EXPECT_EQ(facts->width % 2, 0) << facts->width;
            EXPECT_EQ(facts->height % 2, 0) << facts->height;
            // The preset's size applies to the shorter side. At 720 the 214x160 clip gets a height
            // of 720, while the upright 160x214 clip gets a width of 720 and the longer side
            // follows.
            EXPECT_EQ(std::min(facts->width, facts->height), *preset->size);
        }
    }
}

// Each picture of `path` shrunk to 64x48 grey: small enough to compare every
// picture of an encode with every picture of its source.
QList<QByteArray> greyPictures(const QString &path)
{
    // Grey has one byte per pixel, so a picture is exactly 3072 bytes and the raw stream can be
    // split by counting, without any headers.
    constexpr qsizetype size = 64 * 48;
    // Passthrough keeps ffmpeg from duplicating or dropping pictures to even out the rate. Without
    // it the position in the returned list might no longer be the picture's number in the file.
    const QByteArray raw = MediaCheck::toolOutput(
        QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                   QStringLiteral("-vf"), QStringLiteral("scale=64:48,format=gray"),
                                   QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-f"),
                                   QStringLiteral("rawvideo"), QStringLiteral("-")});
    QList<QByteArray> pictures;
    // An incomplete picture at the end is left out, and empty output from the tool gives an empty
    // list.
    for (qsizetype at = 0; at + size <= raw.size(); at += size)
        pictures.append(raw.mid(at, size));
    return pictures;
}

// The source picture each encoded picture is closest to, by number.
QList<int> closestSourcePictures(const QList<QByteArray> &encoded, const QList<QByteArray> &source)
{
    QList<int> numbers;
    for (const QByteArray &picture : encoded) {
        // Stays -1 when there is no source picture to compare with, a number that no expected list
        // contains.
        int best = -1;
        qint64 bestDistance = std::numeric_limits<qint64>::max();
        for (int n = 0; n < source.size(); ++n) {
            qint64 distance = 0;
            // Sums the absolute differences over the pixels. The casts through quint8 matter
            // because char may be signed: a grey of 200 would otherwise count as -56. Both
            // pictures must have the same size, which holds for anything greyPictures returns. The
            // largest possible sum is 3072 × 255 = 783360.
            for (qsizetype i = 0; i < picture.size(); ++i)
                distance += std::abs(int(quint8(picture[i])) - int(quint8(source[n][i])));
            // The strict comparison leaves a tie with the lower picture number.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = n;
            }
        }
        numbers.append(best);
    }
    return numbers;
}

TEST_F(CutServiceExportTest, AnEncodeHoldsExactlyThePicturesOfItsSegment)
{
    // An MPEG-TS, whose seeks land on a packet near the time and decode from
    // the next keyframe (keyframes every 2 s, the clock starting at 1.4 s), and
    // a WebM whose picture starts 3 ms after its sound.
    const QString ts = path(QStringLiteral("clock.ts"));
    const QString webm = path(QStringLiteral("late.webm"));
    // The -bf 2 allows B-frames, so packets can be stored in a different order from the one in
    // which their pictures are shown. Picking packets by file position would then not give the
    // right pictures.
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=8", "-f", "lavfi", "-i",
                                   "sine=d=8", "-c:v", "libx264", "-g", "50", "-bf", "2", "-c:a", "aac", "-f", "mpegts",
                                   ts}));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=5", "-f", "lavfi", "-i", "sine=d=5",
                                   "-filter_complex", "[0:v]setpts=PTS+0.003/TB[v]", "-map", "[v]", "-map", "1:a",
                                   "-c:v", "libvpx", "-g", "25", "-b:v", "800k", "-c:a", "libvorbis", webm}));
    // A re-encoding preset is needed here: a stream copy has to begin at a keyframe and could not
    // start at an arbitrary picture.
    const auto preset = ExportParamsBuilder::buildBuiltInPresetExportParams(QStringLiteral("kadrel.builtin.p01"), nullptr);
    ASSERT_TRUE(preset);
    struct Case {
        QString source;
        double start;
        double end;
    };
    // The ranges differ in how far their start lies from a keyframe. With pictures 40 ms apart and
    // the 3 ms lag described above, 2.043 s is the time of the WebM's picture 51, since 51 × 0.04
    // + 0.003 = 2.043, so that start sits right on a boundary.
    const QList<Case> cases = {{ts, 2.0, 3.2}, {ts, 4.52, 5.72}, {ts, 5.5, 6.3}, {webm, 0, 2}, {webm, 2.043, 4.043}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2–%3").arg(QFileInfo(c.source).fileName()).arg(c.start).arg(c.end).toStdString());
        const QList<double> times = MediaCheck::pictureTimes(c.source);
        const QList<QByteArray> source = greyPictures(c.source);
        // The expected numbers index the list of times and the found ones index the grey pictures,
        // so both must count the same pictures.
        ASSERT_EQ(times.size(), source.size());
        QList<int> expected;
        for (int n = 0; n < times.size(); ++n) {
            // Both bounds are moved earlier by the same allowance. A picture a hair before the
            // start still belongs to this segment, and one a hair before the end belongs to the
            // next, so adjoining segments neither share a picture nor lose one between them.
            if (times[n] >= c.start - VideoFrameIndex::allowance && times[n] < c.end - VideoFrameIndex::allowance)
                expected.append(n);
        }
        // Suffix and start together are unique among the cases, so no export meets another's file
        // while overwriting is off.
        const QString directory = path(QStringLiteral("out-%1-%2").arg(QFileInfo(c.source).suffix()).arg(c.start));
        const StreamOutcome outcome = AsyncTest::run(drain(m_service.cutSingleSegment(
            c.source, c.start, c.end, *preset, std::nullopt, std::nullopt, QStringLiteral("enc"), directory, false, 7)));
        ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
        ASSERT_TRUE(outcome.completed());
        // Comparing the whole list of numbers shows a missing, extra, repeated or misplaced
        // picture, which a mere count would not. It works because the test pattern changes from
        // picture to picture, so that a lossy copy stays closest to its own original.
        EXPECT_EQ(closestSourcePictures(greyPictures(outcome.completed()->outputFiles.first()), source), expected);
    }
}

TEST_F(CutServiceExportTest, WholeRunSkipsDiscardedSegmentsAndWritesSidecarsIntoTheDataFolder)
{
    const QList<CutService::Segment> segments{
        segment(0, 0.0, 3.0),
        segment(1, 3.0, 6.0, true),
        segment(2, 6.0, 9.0, false, QStringLiteral("intro"), masterSettings()),
    };
    // The discarded segment has a folder too, so it can only be missing from the results because
    // it was discarded, not for want of a destination.
    const QMap<qint64, QString> directories{{0, path(QStringLiteral("out/A"))},
                                            {1, path(QStringLiteral("out/B"))},
                                            {2, path(QStringLiteral("out/B"))}};
    const StreamOutcome outcome = wholeRun(segments, directories);
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.prepared());
    ASSERT_EQ(outcome.prepared()->size(), 2);
    EXPECT_EQ(outcome.prepared()->at(0).segmentId, 0);
    EXPECT_EQ(outcome.prepared()->at(0).settings, masterSettings()); // a segment without settings is a master copy
    EXPECT_EQ(outcome.prepared()->at(1).segmentId, 2);
    EXPECT_EQ(outcome.events.first().kind(), ExportEvent::Kind::prepared);

    // The number after the time counts the exported segments from 1 and is not the id: segment 2
    // becomes "-2" because segment 1 was skipped. The time still follows the start within the
    // clip, so 6.0 s gives 091536.
    const QStringList expected{path(QStringLiteral("out/A/clip_091530-1.mp4")),
                               path(QStringLiteral("out/B/clip_091536-2-intro.mp4"))};
    ASSERT_TRUE(outcome.completed());
    EXPECT_EQ(outcome.completed()->outputFiles, expected);
    for (const QString &file : expected)
        EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();

    QList<std::pair<int, int>> places; // (segment index, output index) as first seen
    for (const ExportProgressState &p : outcome.progress()) {
        EXPECT_EQ(p.totalSegments, 2);
        // Two outputs share the total equally, so the second can never report less than 50 percent
        // overall.
        EXPECT_GE(p.overallPercent, (p.segmentOutputIndex - 1) * 50.0);
        if (places.isEmpty() || places.last() != std::pair(p.segmentIndex, p.segmentOutputIndex))
            places.append({p.segmentIndex, p.segmentOutputIndex});
    }
    // The first number is the segment's place in the list as given, gaps included, and the second
    // counts outputs from 1. The skipped segment therefore shows up as the jump from 0 to 2.
    EXPECT_EQ(places, (QList<std::pair<int, int>>{{0, 1}, {2, 2}}));

    EXPECT_TRUE(QFileInfo(path(QStringLiteral("kadrel-data/clip/clip-exif.json"))).size() > 0);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("kadrel-data/clip/clip-format.json"))).size() > 0);
    // Sidecars are kept away from the user's chosen output folders.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/A/clip-exif.json"))));
}

TEST_F(CutServiceExportTest, WholeRunCompletesWhenTheDataFolderCannotBeWritten)
{
    // A plain file in the folder's place keeps it from being created even by root, whom read-only
    // permissions would not stop. The sidecars are secondary, so losing them must neither fail the
    // run nor cost an output.
    QFile blocker(path(QStringLiteral("kadrel-data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const StreamOutcome outcome = wholeRun({segment(0, 0.0, 1.0)}, {{0, path(QStringLiteral("out"))}});
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    EXPECT_EQ(outcome.completed()->outputFiles.size(), 1);
}

TEST_F(CutServiceExportTest, WholeRunRefusalsComeBeforeAnythingIsWritten)
{
    const QString notMedia = path(QStringLiteral("notes.mp4"));
    QFile text(notMedia);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video");
    text.close();
    // The expected error is taken from the prober itself, so the cases below require only that the
    // run passes it on unchanged, whichever error it is.
    const KadrelError::Case probeCase = AsyncTest::run(probeErrorCase(notMedia));

    // Custom settings at parameter version 1 are the kind the service refuses to export. Placed
    // between two good segments below, they show that the settings are examined for the whole list
    // before the first output is begun.
    SegmentExportSettings legacy = masterSettings();
    legacy.type = ExportType::custom;
    legacy.paramVersion = 1;

    struct Case {
        const char *what;
        QList<CutService::Segment> segments;
        QString source;
        KadrelError::Case error;
        QString detail;
    };
    const QString none = L10nRuntime::text(L10nKeys::Reason::noExportableSegments);
    const Case cases[] = {
        {"no segments", {}, QString(), KadrelError::Case::exportFailed, none},
        {"all discarded", {segment(0, 0, 1, true), segment(1, 1, 2, true)}, QString(),
         KadrelError::Case::exportFailed, none},
        // The probe runs first: an unreadable source wins over an empty list.
        {"unreadable source with no segments", {}, notMedia, probeCase, QString()},
        {"unreadable source", {segment(0, 0, 1)}, notMedia, probeCase, QString()},
        {"legacy settings in the middle",
         {segment(0, 0, 1), segment(1, 1, 2, false, std::nullopt, legacy), segment(2, 2, 3)}, QString(),
         KadrelError::Case::exportSettingsUnavailable, QString()},
        {"every segment shorter than a frame", {segment(0, 0, 0), segment(1, 1, 1.01)}, QString(),
         KadrelError::Case::exportFailed, none},
        // Deleted or moved since it was opened: said so, with its path.
        {"source gone", {segment(0, 0, 1)}, path(QStringLiteral("moved.mp4")), KadrelError::Case::sourceMissing,
         path(QStringLiteral("moved.mp4"))},
    };
    // Every id used in the cases has a destination, so a refusal cannot be due to a missing
    // folder.
    const QMap<qint64, QString> directories{{0, path(QStringLiteral("out"))},
                                            {1, path(QStringLiteral("out"))},
                                            {2, path(QStringLiteral("out"))}};
    for (const Case &c : cases) {
        const StreamOutcome outcome = wholeRun(c.segments, directories, c.source);
        ASSERT_TRUE(outcome.error) << c.what;
        EXPECT_EQ(outcome.error->errorCase(), c.error) << c.what << ": " << outcome.error->message().toStdString();
        // An empty detail in the table means that only the error case is compared.
        if (!c.detail.isEmpty()) {
            EXPECT_EQ(outcome.error->detail(), c.detail) << c.what;
        }
        EXPECT_TRUE(outcome.events.isEmpty()) << c.what; // no prepared event
        // The cases share this folder and none may create it, so even an empty directory left
        // behind by a refused run fails the test.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out")))) << c.what;
    }
}

// A cut at the very start (kept by a project saved before such cuts were
// refused) or two cuts a hair apart leave a segment too short for one frame:
// it is passed over like a discarded one, never written as an empty file.
TEST_F(CutServiceExportTest, ASegmentShorterThanAFrameIsNeverWritten)
{
    const QString out = path(QStringLiteral("out"));
    // The lengths are 0, 2, 0.01 and 1.99 s, so the too-short segments come once at the front and
    // once between two good ones.
    const QList<CutService::Segment> segments{segment(0, 0, 0), segment(1, 0, 2), segment(2, 2, 2.01),
                                              segment(3, 2.01, 4)};
    const StreamOutcome outcome = wholeRun(segments, {{0, out}, {1, out}, {2, out}, {3, out}});
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.prepared());
    QList<int> prepared;
    for (const PreparedExportSettings &p : *outcome.prepared())
        prepared.append(p.segmentId);
    // Only ids 1 and 3 are announced, and the totals in the progress below count those two, not
    // the four segments that were passed in.
    EXPECT_EQ(prepared, (QList<int>{1, 3}));
    ASSERT_TRUE(outcome.completed());
    EXPECT_EQ(outcome.completed()->outputFiles.size(), 2);
    // Counting the files on disk also catches an empty one that was written but not reported.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
    for (const ExportProgressState &p : outcome.progress())
        EXPECT_EQ(p.totalSegments, 2);

    // Alone, a segment without length cannot be passed over, as nothing would remain to export. It
    // is an error that names the segment.
    const StreamOutcome alone = single(masterSettings(), 1.0, 1.0, false, QStringLiteral("blink"),
                                       path(QStringLiteral("single")));
    ASSERT_TRUE(alone.error);
    EXPECT_EQ(alone.error->errorCase(), KadrelError::Case::exportFailed);
    EXPECT_EQ(alone.error->detail(),
              L10nRuntime::text(L10nPlatformKeys::Export::shorterThanFrame, {QStringLiteral("blink")}));
    EXPECT_TRUE(alone.events.isEmpty());
    // Listing a folder that does not exist also gives an empty list, so this holds whether or not
    // the folder was made.
    EXPECT_TRUE(QDir(path(QStringLiteral("single"))).entryList(QDir::Files).isEmpty());
}

// Like a single export, a whole run replaces nothing unless told to, and it
// decides so before the first output is written: the workflow can ask first.
TEST_F(CutServiceExportTest, WholeRunRefusesToReplaceExistingOutputsUnlessToldTo)
{
    SegmentExportSettings audio = masterSettings();
    audio.type = ExportType::audio;
    const QList<CutService::Segment> segments{
        segment(0, 0.0, 2.0),
        segment(1, 2.0, 4.0, false, std::nullopt, audio),
        segment(2, 4.0, 6.0),
    };
    const QMap<qint64, QString> directories{{0, path(QStringLiteral("out"))},
                                            {1, path(QStringLiteral("out"))},
                                            {2, path(QStringLiteral("out/B"))}};
    // The audio output's extension follows the source's codec, so it is asked of the service
    // instead of being written into the expected name.
    const QString extension = AsyncTest::run(m_service.audioFileExtension(m_source));
    const QStringList planned{path(QStringLiteral("out/clip_091530-1.mp4")),
                              path(QStringLiteral("out/clip_091532-2.") + extension),
                              path(QStringLiteral("out/B/clip_091534-3.mp4"))};

    // Whichever output exists, the first or a later one, video or audio: it is
    // named, and nothing at all is written.
    for (int existing = 0; existing < planned.size(); ++existing) {
        // The stale file must be the only thing in the way, so its folder is made here, before the
        // run would have made it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(planned.at(existing)).absolutePath()));
        {
            // The inner scope closes the file at its end, which flushes the text to disk before
            // the digest is taken.
            QFile stale(planned.at(existing));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("an earlier export");
        }
        const QByteArray before = digest(planned.at(existing));

        const StreamOutcome refused = wholeRun(segments, directories);
        ASSERT_TRUE(refused.error) << existing;
        EXPECT_EQ(refused.error->errorCase(), KadrelError::Case::fileAlreadyExists) << existing;
        EXPECT_EQ(refused.error->detail(), planned.at(existing));
        EXPECT_EQ(refused.count(ExportEvent::Kind::prepared), 1) << existing; // the settings still reach the project
        EXPECT_EQ(refused.count(ExportEvent::Kind::progress), 0) << existing;
        EXPECT_FALSE(refused.completed()) << existing;
        EXPECT_EQ(digest(planned.at(existing)), before) << existing;
        for (int other = 0; other < planned.size(); ++other) {
            if (other != existing) {
                EXPECT_FALSE(QFileInfo::exists(planned.at(other))) << existing << " wrote " << other;
            }
        }
        // The refusal comes before the sidecars as well, so a run that replaces nothing leaves no
        // trace in the data folder either.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("kadrel-data/clip/clip-format.json")))) << existing;

        // Removing the stale file gives the next round a single existing output again. Only the
        // last round keeps its file and goes on to the confirmed run.
        if (existing + 1 < planned.size()) {
            ASSERT_TRUE(QFile::remove(planned.at(existing)));
            continue;
        }
        // Told to overwrite, the same run replaces it.
        const StreamOutcome confirmed = wholeRun(segments, directories, QString(), true);
        ASSERT_FALSE(confirmed.error) << confirmed.error->message().toStdString();
        ASSERT_TRUE(confirmed.completed());
        EXPECT_EQ(confirmed.completed()->outputFiles, planned);
        EXPECT_NE(digest(planned.at(existing)), before);
        // The last planned output is a video, which is why h264 can be expected here. Reordering
        // the planned list so that the audio came last would break this check.
        const auto facts = probe(planned.at(existing));
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->videoCodec, "h264");
    }
}

TEST_F(CutServiceExportTest, WholeRunStopsAtASegmentWithoutADestinationAndSaysSo)
{
    // Segment 1 has no entry in the directories. Unlike the refusals tested above, this is found
    // only when the run reaches that segment, after the first output has been written.
    const StreamOutcome outcome = wholeRun({segment(0, 0.0, 1.0), segment(1, 1.0, 2.0, false, QStringLiteral("outro"))},
                                           {{0, path(QStringLiteral("out"))}});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::exportFailed);
    // The error case is shared with an empty selection, so the detail has to tell the two apart:
    // it must name the segment and the directory setting that is missing.
    EXPECT_NE(outcome.error->detail(), L10nRuntime::text(L10nKeys::Reason::noExportableSegments));
    EXPECT_TRUE(outcome.error->detail().contains("outro"));
    EXPECT_TRUE(outcome.error->detail().contains(L10nRuntime::text(L10nKeys::ExportOptions::directoryTitle)));
    EXPECT_FALSE(outcome.completed());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/clip_091530-1.mp4")))); // the earlier output stays
}

TEST_F(CutServiceExportTest, FoldersThatCannotBeCreatedFailWithTheirPath)
{
    QFile blocker(path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a regular file can never become a directory, whatever the user's rights, so the
    // failure is the same on any machine.
    const QString impossible = path(QStringLiteral("file/sub"));

    const StreamOutcome singleOutcome = single(masterSettings(), 0.0, 1.0, false, std::nullopt, impossible);
    const StreamOutcome runOutcome = wholeRun({segment(0, 0.0, 1.0)}, {{0, impossible}});
    const StreamOutcome audioOutcome = AsyncTest::run(
        drain(m_service.extractAudio(m_source, 0, 1, std::nullopt, QString(), impossible, false)));
    for (const StreamOutcome *outcome : {&singleOutcome, &runOutcome, &audioOutcome}) {
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->errorCase(), KadrelError::Case::fileIOFailed);
        EXPECT_TRUE(outcome->error->detail().startsWith(impossible + ": ")) << outcome->error->detail().toStdString();
        // The extra two characters are the colon and the space checked above, so a reason must
        // follow them.
        EXPECT_GT(outcome->error->detail().size(), impossible.size() + 2);
        EXPECT_FALSE(outcome->completed());
    }
}

// A folder that goes away or closes while a batch runs fails its own output;
// the others are written where they were asked to go, and the gone folder is
// not made again (it may have been on a disk that was taken away).
TEST_F(CutServiceExportTest, WholeRunGoesOnPastAnOutputFolderThatWentAwayOrClosed)
{
    enum class Act { remove, close };
    struct Case {
        const char *what;
        // With 1, the folder of output 2 is changed while output 1 is still being written, before
        // output 2 begins. With 2, it disappears under the output being written.
        int onProgressOfOutput; // the folder is acted on at this output's first progress
        Act act;
    };
    const Case cases[] = {
        {"removed before its output", 1, Act::remove},
        {"closed before its output", 1, Act::close},
        {"removed while its output is written", 2, Act::remove},
    };
    // The reason is shown in the active language, with the folder in it.
    const PublishedTextsGuard texts;
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    // A failed ASSERT leaves the test body early, and the guard puts the language back on that way
    // out too.
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });
    const QList<CutService::Segment> segments{segment(0, 0.0, 1.0), segment(1, 1.0, 2.0), segment(2, 2.0, 3.0)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer difference is the case's index, 0 to 2, which gives each round a tree of its
        // own, untouched by what an earlier round did to its folders.
        const QString out = path(QStringLiteral("out-%1").arg(int(&c - cases)));
        const QString a = out + QStringLiteral("/A");
        const QString b = out + QStringLiteral("/B");
        const QString cFolder = out + QStringLiteral("/C");
        for (const QString &folder : {a, b, cFolder})
            ASSERT_TRUE(QDir().mkpath(folder));
        bool acted = false;
        // Called with the events as they arrive, so the folder changes while the run is under way.
        // The lambda must return void because ASSERT_TRUE does so on failure, and such a return
        // leaves only the lambda, not the test.
        const auto act = [&](const ExportEvent &event) {
            const ExportProgressState *progress = event.progressState();
            // Progress for one output can arrive many times, so the flag keeps the folder from
            // being acted on twice.
            if (acted || !progress || progress->segmentOutputIndex != c.onProgressOfOutput)
                return;
            acted = true;
            // Read and execute without write lets the folder be listed and entered but refuses new
            // files. Root ignores these bits, so it takes the other route below.
            if (c.act == Act::close && ::geteuid() != 0) {
                ASSERT_TRUE(QFile::setPermissions(b, QFile::ReadOwner | QFile::ExeOwner));
                return;
            }
            ASSERT_TRUE(QDir(b).removeRecursively());
            // Root writes into read-only folders: a file in the folder's
            // place closes it to everyone.
            if (c.act == Act::close) {
                QFile blocker(b);
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            }
        };
        const StreamOutcome outcome = AsyncTest::run(drain(
            m_service.cutVideo(m_source, segments, QString(), {{0, a}, {1, b}, {2, cFolder}}, false), act));
        // The folder needs its write permission back so that the temporary directory can be
        // cleaned up. Where the folder was removed there is nothing to change and the result is
        // deliberately not looked at.
        QFile::setPermissions(b, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(acted);
        ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
        ASSERT_TRUE(outcome.completed());
        // The third file keeps number 3: a failed output still uses up its number, unlike a
        // discarded segment.
        const QStringList written{a + QStringLiteral("/clip_091530-1.mp4"), cFolder + QStringLiteral("/clip_091532-3.mp4")};
        EXPECT_EQ(outcome.completed()->outputFiles, written);
        for (const QString &file : written)
            EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
        ASSERT_EQ(outcome.completed()->failedOutputs.size(), 1);
        EXPECT_EQ(outcome.completed()->failedOutputs.first().segmentId, 1);
        EXPECT_TRUE(outcome.completed()->failedOutputs.first().message.contains(b))
            << outcome.completed()->failedOutputs.first().message.toStdString();
        // Each output's end was told as it came, before the next one started.
        QList<ExportOutputOutcome> ends;
        // Overwritten at each progress of output 3, so it ends as the number of outputs finished
        // when that output last reported. Two means that both earlier ends, the failed one
        // included, had been told and its own had not.
        int endsBeforeLastProgress = 0;
        for (const ExportEvent &event : outcome.events) {
            if (const ExportOutputOutcome *end = event.outputOutcome())
                ends.append(*end);
            else if (const ExportProgressState *progress = event.progressState(); progress && progress->segmentOutputIndex == 3)
                endsBeforeLastProgress = int(ends.size());
        }
        ASSERT_EQ(ends.size(), 3);
        EXPECT_EQ(endsBeforeLastProgress, 2);
        EXPECT_EQ(ends[0], (ExportOutputOutcome{0, written[0], QString()}));
        EXPECT_EQ(ends[1].segmentId, 1);
        EXPECT_FALSE(ends[1].isWritten());
        EXPECT_TRUE(ends[1].path.isEmpty());
        // The event sent during the run and the final summary must give the same reason for the
        // failure.
        EXPECT_EQ(ends[1].failure, outcome.completed()->failedOutputs.first().message);
        EXPECT_EQ(ends[2], (ExportOutputOutcome{2, written[1], QString()}));
        if (c.act == Act::remove) {
            EXPECT_FALSE(QFileInfo::exists(b));
        }
        // Also covers the closed folder, where b itself still exists: no partial file may remain
        // under the output's name.
        EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("/clip_091531-2.mp4")));
    }
}

TEST_F(CutServiceExportTest, SingleLegacySegmentIsRefusedBeforePrepared)
{
    SegmentExportSettings legacy = masterSettings();
    legacy.type = ExportType::custom;
    legacy.paramVersion = 1;
    const StreamOutcome outcome = single(legacy, 0.0, 1.0, false);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::exportSettingsUnavailable);
    EXPECT_TRUE(outcome.events.isEmpty());
    // This differs from a whole run, which refuses the same settings without creating any folder.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("out"))).isDir()); // the folder was made first
}

TEST_F(CutServiceExportTest, AudioIsCopiedUnderTheExtensionOfItsCodec)
{
    EXPECT_EQ(AsyncTest::run(m_service.audioFileExtension(m_source)), "aac");
    EXPECT_EQ(AsyncTest::run(m_service.audioCodec(m_source)), "aac");

    // A start and an end of 0 stand for the whole file, not for an empty range as they would in a
    // video segment.
    const StreamOutcome whole = AsyncTest::run(drain(
        m_service.extractAudio(m_source, 0, 0, QStringLiteral("intro"), QString(), path(QStringLiteral("a")), false)));
    ASSERT_FALSE(whole.error) << whole.error->message().toStdString();
    const QString file = path(QStringLiteral("a/clip_091530-intro.aac"));
    ASSERT_EQ(whole.completed()->outputFiles, QStringList{file});
    // Direct extraction has no segment settings to hand back to the project, so nothing is
    // announced as prepared.
    EXPECT_EQ(whole.count(ExportEvent::Kind::prepared), 0);
    const auto facts = probe(file);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->audioCodec, "aac");
    EXPECT_TRUE(facts->videoCodec.isEmpty());
    for (const ExportProgressState &p : whole.progress()) {
        EXPECT_EQ(p.segmentPercent, 0); // the whole file has no length to measure against
        EXPECT_EQ(p.exportType, "audio");
        EXPECT_EQ(p.exportPreset, "medium");
        EXPECT_EQ(p.exportParams, QStringList({"-vn", "-acodec", "copy"}));
    }

    // An audio-type segment exported on its own goes the same way, with its range.
    SegmentExportSettings audio = masterSettings();
    audio.type = ExportType::audio;
    // The audio type sends the segment down the extraction route while the name still follows the
    // segment: base name cam, and 5.0 s after 09:15:30 gives 091535.
    const StreamOutcome segmentAudio = single(audio, 5.0, 6.0, false, QStringLiteral("x"), path(QStringLiteral("a")));
    ASSERT_FALSE(segmentAudio.error) << segmentAudio.error->message().toStdString();
    EXPECT_EQ(segmentAudio.completed()->outputFiles, QStringList{path(QStringLiteral("a/cam_091535-x.aac"))});
    const StreamOutcome refused = single(audio, 5.0, 6.0, false, QStringLiteral("x"), path(QStringLiteral("a")));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->errorCase(), KadrelError::Case::fileAlreadyExists);
}

TEST_F(CutServiceExportTest, ASourceWithoutAudioHasNoAudioToExtract)
{
    const QString silent = copyClip(silentClip(), m_dir.path(), QStringLiteral("silent.mp4"));
    // Without a track there is no codec to derive an extension from, so a generic one is returned
    // instead of an error. The missing track is reported only by the extraction itself.
    EXPECT_EQ(AsyncTest::run(m_service.audioFileExtension(silent)), "audio");
    const StreamOutcome outcome = AsyncTest::run(
        drain(m_service.extractAudio(silent, 0, 0, std::nullopt, QString(), path(QStringLiteral("a")), false)));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::noAudioTrack);
    // The folder is made before the missing track is noticed, so it remains after the failure.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a"))).isDir());
}
