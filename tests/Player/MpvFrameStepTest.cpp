// Frame steps through the player store and the real player, judged by the
// picture on the surface against the clip's frames decoded by ffmpeg.

#include "Player/MpvPlayerBackend.h"

#include "Services/Video/VideoService.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "Views/Video/MpvSoftwareSurface.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int width = 320;
constexpr int height = 180;
constexpr int fps = 30;
constexpr int frameCount = 120;

void processEventsFor(int milliseconds)
{
    AsyncTest::waitUntil([] { return false; }, milliseconds);
}

// A 30 fps HEVC clip with sound, a keyframe every second. x265 makes open
// groups of pictures: the few frames shown just before each keyframe are
// decoded after it and lean on the group before, so a decoder that starts at
// that keyframe cannot show them.
class MpvFrameStepTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_clip = s_dir->filePath(QStringLiteral("hevc.mp4"));
        ASSERT_TRUE(TestMedia::ffmpeg(
            {"-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(fps).arg(frameCount / fps),
             "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(frameCount / fps), "-c:v",
             "libx265", "-x265-params", "keyint=30:min-keyint=30:scenecut=0:log-level=error", "-pix_fmt", "yuv420p",
             "-c:a", "aac", "-shortest", s_clip}));
        const QString raw = s_dir->filePath(QStringLiteral("frames.bgra"));
        ASSERT_TRUE(TestMedia::ffmpeg({"-i", s_clip, "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "bgra", raw}));
        QFile file(raw);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        s_frames = new QByteArray(file.readAll());
        ASSERT_EQ(s_frames->size(), qsizetype(width) * height * 4 * frameCount);
    }
    static void TearDownTestSuite()
    {
        delete s_frames;
        s_frames = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }

    // The source frame the picture is closest to, or -1 for a picture of another size.
    static int closestFrame(const QImage &picture)
    {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        if (image.size() != QSize(width, height))
            return -1;
        int best = -1;
        qint64 bestDistance = std::numeric_limits<qint64>::max();
        for (int f = 0; f < frameCount; ++f) {
            const auto *source = reinterpret_cast<const uchar *>(s_frames->constData()) + qsizetype(f) * width * height * 4;
            qint64 distance = 0;
            for (int y = 0; y < height; ++y) {
                const uchar *shown = image.constScanLine(y);
                const uchar *expected = source + qsizetype(y) * width * 4;
                for (int x = 0; x < width * 4; x += 4)
                    distance += std::abs(shown[x] - expected[x]) + std::abs(shown[x + 1] - expected[x + 1])
                        + std::abs(shown[x + 2] - expected[x + 2]);
            }
            if (distance < bestDistance) {
                bestDistance = distance;
                best = f;
            }
        }
        return best;
    }

    static QTemporaryDir *s_dir;
    static QString s_clip;
    static QByteArray *s_frames;
};

QTemporaryDir *MpvFrameStepTest::s_dir = nullptr;
QString MpvFrameStepTest::s_clip;
QByteArray *MpvFrameStepTest::s_frames = nullptr;

// Each press of the next- or previous-frame key moves exactly one frame,
// however quickly the presses come, across keyframes; the playhead, and a cut
// added right after the last press, stand on the picture shown. (Steps back
// are exact seeks; steps forward are the player's own, one frame on.)
TEST_F(MpvFrameStepTest, EachPressMovesOneFrameAndTheCutFallsOnThePicture)
{
    MpvPlayerBackend::Options options;
    options.audioOutput = QStringLiteral("null");
    auto backend = std::make_unique<MpvPlayerBackend>(options);
    ASSERT_TRUE(backend->isValid());
    MpvPlayerBackend *player = backend.get();
    VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()), std::move(backend));
    CutPointStore cuts(&store);
    MpvSoftwareSurface surface(player);
    surface.resize(width, height);
    surface.show();

    AsyncTest::run(store.loadVideo(s_clip));
    ASSERT_FALSE(store.errorMessage()) << store.errorMessage()->toStdString();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded() && surface.renderedFrames() > 0; }, 60000));
    ASSERT_NEAR(store.duration(), 4.0, 0.05);

    // Rests once the player has landed, said where, and shows it.
    const auto settle = [&] {
        QElapsedTimer overall;
        overall.start();
        while (overall.elapsed() < 60000) {
            const int rendered = surface.renderedFrames();
            if (!player->isReportingTime() && std::abs(store.currentTime() - player->currentTime()) < 1e-3) {
                processEventsFor(400);
                if (!player->isReportingTime() && std::abs(store.currentTime() - player->currentTime()) < 1e-3
                    && surface.renderedFrames() == rendered)
                    return true;
            } else {
                processEventsFor(50);
            }
        }
        return false;
    };

    struct Case {
        const char *name;
        int from;
        int presses;
        int gapMs;
        bool forward;
    };
    const Case cases[] = {
        {"60 forward 0.12 s apart", 0, 60, 120, true},
        {"30 forward 0.05 s apart", 10, 30, 50, true},
        {"30 back 0.05 s apart", 95, 30, 50, false},
        {"20 back 0.12 s apart", 64, 20, 120, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.seekTo(double(c.from) / fps);
        ASSERT_TRUE(settle());
        ASSERT_EQ(closestFrame(surface.frame()), c.from);
        cuts.clearAllCutPoints();

        const int seeksBefore = player->exactSeekCount();
        for (int i = 0; i < c.presses; ++i) {
            if (c.forward)
                store.nextFrame();
            else
                store.previousFrame();
            processEventsFor(c.gapMs);
        }
        cuts.addCutPoint();
        const int expected = c.from + (c.forward ? c.presses : -c.presses);
        ASSERT_TRUE(settle());
        EXPECT_EQ(closestFrame(surface.frame()), expected);
        // Forward, the player steps from frame to frame rather than seeking.
        if (c.forward) {
            EXPECT_LT(player->exactSeekCount() - seeksBefore, c.presses / 2);
        }
        EXPECT_NEAR(store.currentTime() * fps, expected, 0.01);
        ASSERT_EQ(cuts.cutPoints().size(), 1);
        EXPECT_NEAR(cuts.cutPoints().first() * fps, expected, 0.01);
    }

    // Play pressed right after a step plays on, rather than stopping once
    // the step's frame is out.
    store.nextFrame();
    store.togglePlay();
    const double from = store.currentTime();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store.currentTime() > from + 0.5; }, 60000)) << store.currentTime();
    store.togglePlay();
}

} // namespace
