// A Matroska file cut as a user cuts it, with the real player: stepped frame
// by frame, cut where the picture stands, exported as it is. The exported
// segments hold the pictures between their cuts and their sound in step with
// them, measured against the source's.

#include "Player/MpvPlayerBackend.h"

#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

constexpr int fps = 30;
constexpr int frameCount = 120;

void processEventsFor(int milliseconds)
{
    AsyncTest::waitUntil([] { return false; }, milliseconds);
}

struct Clip {
    const char *name;
    // Remuxed from the encoded clip with these arguments; none: as encoded.
    QStringList remux;
};

// 4 s at 30 fps, H.264 with B-frames, AAC noise. Encoded straight into
// Matroska, the picture starts 21 ms after the sound (the AAC encoder's
// priming stays in the file), and the file's first packet is the picture's.
class MpvMatroskaCutTest : public ::testing::TestWithParam<Clip>
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_encoded = s_dir->filePath(QStringLiteral("encoded.mkv"));
        ASSERT_TRUE(TestMedia::ffmpeg(
            {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=160x90:rate=%1:duration=4").arg(fps), "-f", "lavfi",
             "-i", "anoisesrc=sample_rate=48000:amplitude=0.5:seed=7:duration=4", "-c:v", "libx264", "-x264-params",
             "bframes=3:b-pyramid=normal", "-g", "30", "-keyint_min", "30", "-sc_threshold", "0", "-pix_fmt",
             "yuv420p", "-c:a", "aac", "-b:a", "128k", s_encoded}));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static QTemporaryDir *s_dir;
    static QString s_encoded;
};

QTemporaryDir *MpvMatroskaCutTest::s_dir = nullptr;
QString MpvMatroskaCutTest::s_encoded;

void PrintTo(const Clip &clip, std::ostream *out)
{
    *out << clip.name;
}

} // namespace

// The duration reads the clip's length; each cut made after stepping to a
// frame stands on that frame's time as ffprobe places it; each exported
// segment shows exactly its frames, with the source's sound at their times.
TEST_P(MpvMatroskaCutTest, CutsMadeOnThePictureExportWithTheirSoundInStep)
{
    const Clip &clip = GetParam();
    QString source = s_encoded;
    if (!clip.remux.isEmpty()) {
        source = s_dir->filePath(QString::fromLatin1(clip.name) + QStringLiteral(".mkv"));
        ASSERT_TRUE(TestMedia::ffmpeg(QStringList{"-i", s_encoded} + clip.remux + QStringList{source}));
    }
    const QList<QByteArray> sourcePictures = MediaCheck::pictures(source);
    const QList<double> times = MediaCheck::pictureTimes(source);
    ASSERT_EQ(sourcePictures.size(), frameCount);
    ASSERT_EQ(times.size(), frameCount);
    const double length = times.last() + 1.0 / fps;

    MpvPlayerBackend::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    auto backend = std::make_unique<MpvPlayerBackend>(options);
    ASSERT_TRUE(backend->isValid());
    MpvPlayerBackend *player = backend.get();
    auto videoService = std::make_shared<VideoService>(CutServiceTestSupport::systemTools());
    VideoStore store(videoService, std::move(backend));
    CutPointStore cuts(&store);
    AsyncTest::run(store.loadVideo(source));
    ASSERT_FALSE(store.errorMessage()) << store.errorMessage()->toStdString();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded(); }, 60000));
    // The player's duration, known once it has loaded the file, stands over
    // the probe's: the clip's length (as the container gives it, within a frame).
    EXPECT_NEAR(store.duration(), length, 1.0 / fps);

    // Rests once the player has landed and said where.
    const auto settle = [&] {
        QElapsedTimer overall;
        overall.start();
        while (overall.elapsed() < 60000) {
            if (!player->isReportingTime() && std::abs(store.currentTime() - player->currentTime()) < 0.1) {
                processEventsFor(300);
                if (!player->isReportingTime())
                    return true;
            } else {
                processEventsFor(50);
            }
        }
        return false;
    };
    store.seekTo(0);
    ASSERT_TRUE(settle());
    const QList<int> cutFrames{45, 90};
    int frame = 0;
    for (const int target : cutFrames) {
        while (frame < target) {
            store.nextFrame();
            processEventsFor(40);
            ++frame;
        }
        ASSERT_TRUE(settle());
        cuts.addCutPoint();
    }
    const QList<double> cutPoints = cuts.cutPoints();
    ASSERT_EQ(cutPoints.size(), cutFrames.size());
    for (int i = 0; i < cutFrames.size(); ++i)
        EXPECT_NEAR(cutPoints.at(i), times.at(cutFrames.at(i)), 0.002) << "cut " << i;

    // Exported as it is, as Export All does with its default choice.
    QList<CutService::Segment> segments;
    QMap<qint64, QString> directories;
    const QList<double> bounds = QList<double>{0} + cutPoints + QList<double>{store.duration()};
    for (int i = 0; i + 1 < bounds.size(); ++i) {
        segments.append({CutSegment{i, bounds.at(i), bounds.at(i + 1), bounds.at(i + 1) - bounds.at(i)},
                         SegmentProperties(i)});
        directories.insert(i, s_dir->filePath(QString::fromLatin1(clip.name) + QStringLiteral("-out")));
    }
    MetadataService metadata(CutServiceTestSupport::systemTools());
    FFmpegRunner runner(CutServiceTestSupport::systemTools());
    CutService service(runner, *videoService, metadata, CutServiceTestSupport::noHardware());
    const CutServiceTestSupport::StreamOutcome outcome = AsyncTest::run(
        CutServiceTestSupport::drain(service.cutVideo(source, segments, QString(), directories, true)));
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    const QStringList outputs = outcome.completed()->outputFiles;
    ASSERT_EQ(outputs.size(), segments.size());

    const std::vector<float> sourceSound = MediaCheck::sound(source);
    const QList<int> firstFrames = QList<int>{0} + cutFrames + QList<int>{frameCount};
    for (int i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const int first = firstFrames.at(i);
        const int end = firstFrames.at(i + 1);
        const QList<QByteArray> shown = MediaCheck::pictures(outputs.at(i));
        EXPECT_EQ(shown, sourcePictures.mid(first, end - first))
            << "shows " << MediaCheck::describe(shown, sourcePictures);
        // What sounds while a picture is shown is what sounded with it in the source.
        const QList<double> shownTimes = MediaCheck::pictureTimes(outputs.at(i));
        ASSERT_FALSE(shownTimes.isEmpty());
        const double expected = times.at(first) - shownTimes.first();
        const auto shift = MediaCheck::soundShift(MediaCheck::sound(outputs.at(i)), sourceSound, 0.3, expected);
        ASSERT_TRUE(shift);
        EXPECT_NEAR(*shift * 1000, expected * 1000, 2.0) << "the sound is off by this many milliseconds";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, MpvMatroskaCutTest,
                         ::testing::Values(Clip{"primed", {}},
                                           // The file's clock starts at 2 s.
                                           Clip{"late", {"-c", "copy", "-output_ts_offset", "2"}}),
                         [](const ::testing::TestParamInfo<Clip> &info) { return std::string(info.param.name); });
