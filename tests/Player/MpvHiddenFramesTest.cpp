// Files whose edit list hides frames (stream-copy cuts: ffmpeg's "-ss … -c
// copy", our own lossless exports) through the player store and the real
// player, judged picture by picture against ffmpeg's decoding of the file:
// the first picture, every step forward and back from the first frame to the
// last, a scrub, playback to the end, the playhead on each frame's time, and
// a cut made there exported again.

#include "Player/MpvPlayerBackend.h"

#include "Services/Video/VideoService.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/ReferenceFramesFixture.h"
#include "support/TestMedia.h"
#include "support/VideoStoreTestSupport.h"
#include "Views/Video/MpvSoftwareSurface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <ostream>

namespace {

constexpr int width = 160;
constexpr int height = 90;

// An encoded source and how the file under test is made from it: a stream
// copy by ffmpeg, or a lossless export of ours of the source's frames
// [exportFirst, exportEnd).
struct Clip {
    const char *name;
    QString rate; // as lavfi takes it
    double seconds;
    QStringList encode;
    QStringList copy; // ffmpeg's arguments around "-i <source>": before it, then "|", then after it
    int exportFirst = -1;
    int exportEnd = -1;
};

void PrintTo(const Clip &clip, std::ostream *out)
{
    *out << clip.name;
}

const QStringList h264{"-c:v", "libx264", "-x264-params", "bframes=3:b-pyramid=normal", "-sc_threshold", "0"};

QStringList gop(int frames)
{
    return {"-g", QString::number(frames), "-keyint_min", QString::number(frames)};
}

QList<Clip> clips()
{
    return {
        // The 2 s copy of a user's first try: 80 hidden frames before it, and
        // no frames at all for two of the B-frames just before its end.
        {"h264_copy_with_t", "25", 8, h264 + gop(100), {"-ss", "3.2", "|", "-t", "2"}},
        // A keyframe 10 s apart: the copy from 7.6 s hides the 190 frames before it.
        {"h264_keyframes_10s_apart", "25", 9.4, h264 + gop(250), {"-ss", "7.6", "|"}},
        // x265's open groups: the copy starts at a keyframe whose leading
        // pictures lean on the group before; they are hidden too.
        {"hevc_open_gop", "30", 4,
         {"-c:v", "libx265", "-x265-params", "keyint=30:min-keyint=30:scenecut=0:bframes=4:log-level=error"},
         {"-ss", "1.5", "|"}},
        // Our own lossless export of frames 190-229 of a clip with keyframes
        // 10 s apart: 190 hidden frames before, B-frames hidden after its end.
        {"our_export_25", "25", 9.4, h264 + gop(250), {}, 190, 230},
        // And of frames 101-140 of a 23.976 fps clip with a keyframe at 96.
        {"our_export_23_976", "24000/1001", 7, h264 + gop(96), {}, 101, 141},
    };
}

// The source's frames are the reference: the file shows some of them and hides the others.
class MpvHiddenFramesTest : public ::testing::TestWithParam<Clip>, public ReferenceFramesFixture
{
public:
    MpvHiddenFramesTest() : ReferenceFramesFixture(width, height) {}

protected:
    void SetUp() override
    {
        const Clip &clip = GetParam();
        const QString base = workDirectory().filePath(QString::fromLatin1(clip.name));
        const QString source = base + "-source.mp4";
        ASSERT_TRUE(TestMedia::ffmpeg(
            QStringList{"-f", "lavfi", "-i",
                        QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                            .arg(width)
                            .arg(height)
                            .arg(clip.rate)
                            .arg(clip.seconds),
                        "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(clip.seconds)}
            + clip.encode + QStringList{"-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", source}));
        setReference(decodedFrames(source));
        ASSERT_GT(referenceCount(), 0);
        if (clip.exportFirst >= 0) {
            const QList<double> times = MediaCheck::pictureTimes(source);
            m_file = exportSegments(source, {times.at(clip.exportFirst), times.at(clip.exportEnd)}, base + "-out")
                         .value(0);
        } else {
            m_file = base + ".mp4";
            const qsizetype bar = clip.copy.indexOf("|");
            ASSERT_TRUE(TestMedia::ffmpeg(clip.copy.mid(0, bar) + QStringList{"-i", source}
                                          + clip.copy.mid(bar + 1) + QStringList{"-c", "copy", m_file}));
        }
        ASSERT_FALSE(m_file.isEmpty());

        // The pictures the file shows, as frames of the source.
        m_shown = referenceFramesOf(m_file);
        ASSERT_FALSE(m_shown.contains(-1)) << "the file shows a picture that is none of the source's";
        m_times = MediaCheck::pictureTimes(m_file);
        ASSERT_EQ(m_times.size(), m_shown.size());
        ASSERT_GT(m_shown.size(), 20);
        // The file does hide frames of the source before its first.
        ASSERT_GT(m_shown.first(), 0);
    }

    QString m_file;
    QList<int> m_shown;    // source frame of each picture the file shows
    QList<double> m_times; // and its time on the timeline
};

// Keeps what the surface showed, picture by picture, as source frames.
class SurfaceWatch
{
public:
    SurfaceWatch(const MpvSoftwareSurface &surface, std::function<int(const QImage &)> classify)
        : m_surface(surface), m_classify(std::move(classify))
    {
    }

    // The source frame shown now (classified once per picture).
    int current()
    {
        const QImage picture = m_surface.frame();
        if (picture.cacheKey() != m_picture) {
            m_picture = picture.cacheKey();
            m_current = m_classify(picture);
            seen.insert(m_current);
        }
        return m_current;
    }

    QSet<int> seen;

private:
    const MpvSoftwareSurface &m_surface;
    std::function<int(const QImage &)> m_classify;
    qint64 m_picture = -1;
    int m_current = -1;
};

TEST_P(MpvHiddenFramesTest, EveryPictureAndThePlayheadAreTheFilesShownFrames)
{
    MpvPlayerBackend::Options options;
    options.audioOutput = QStringLiteral("null");
    auto backend = std::make_unique<MpvPlayerBackend>(options);
    ASSERT_TRUE(backend->isValid());
    MpvPlayerBackend *player = backend.get();
    VideoStore::Options storeOptions;
    // A scrub rests until the test makes it exact.
    auto scrubTimer = std::make_unique<ManualDelayTimer>();
    ManualDelayTimer *scrubRest = scrubTimer.get();
    storeOptions.scrubTimer = std::move(scrubTimer);
    VideoStore store(std::make_shared<VideoService>(CutServiceTestSupport::systemTools()), std::move(backend),
                     std::move(storeOptions));
    CutPointStore cuts(&store);
    MpvSoftwareSurface surface(player);
    surface.resize(width, height);
    surface.show();
    SurfaceWatch watch(surface, [this](const QImage &image) { return nearestFrame(image); });

    AsyncTest::run(store.loadVideo(m_file));
    ASSERT_FALSE(store.errorMessage()) << store.errorMessage()->toStdString();

    const int last = int(m_shown.size()) - 1;
    const auto shownAs = [&](int frame) { return int(m_shown.indexOf(frame)); };
    // Waits until the player has landed, said where, and the surface shows
    // the file's picture `index` with the playhead on its time.
    const auto settleOn = [&](int index) {
        const bool settled = AsyncTest::waitUntil(
            [&] {
                return watch.current() == m_shown.at(index) && !player->isReportingTime()
                    && std::abs(store.currentTime() - m_times.at(index)) < 1e-3
                    // The player has landed there too (at the end it stands where the sound ends).
                    && (index == m_times.size() - 1
                        || std::abs(player->currentTime() - store.playerClockStart() - m_times.at(index)) < 1e-3);
            },
            30000);
        if (!settled) {
            ADD_FAILURE() << "expected picture " << index << " (source frame " << m_shown.at(index) << ") at "
                          << m_times.at(index) << " s; the surface shows source frame " << watch.current()
                          << " (picture " << shownAs(watch.current()) << ") and the playhead is at "
                          << store.currentTime() << " s";
        }
        return settled;
    };

    // The first picture is the file's first, at 0, and the timeline ends on its last.
    ASSERT_TRUE(settleOn(0));
    EXPECT_NEAR(store.lastFrameTime(), m_times.at(last), 1e-3);

    // Forward to the last frame one press at a time, and one press beyond it.
    const int cutAt = last / 2;
    for (int i = 1; i <= last; ++i) {
        store.nextFrame();
        ASSERT_TRUE(settleOn(i)) << "forward";
        if (i == cutAt)
            cuts.addCutPoint();
    }
    store.nextFrame();
    ASSERT_TRUE(settleOn(last)) << "forward past the last frame";
    // And back to the first, and one press before it.
    for (int i = last - 1; i >= 0; --i) {
        store.previousFrame();
        ASSERT_TRUE(settleOn(i)) << "back";
    }
    store.previousFrame();
    ASSERT_TRUE(settleOn(0)) << "back past the first frame";

    // A scrub into the frames before the first keyframe shown lands on a shown frame.
    const int renderedBefore = surface.renderedFrames();
    store.scrub(m_times.at(3));
    ASSERT_TRUE(scrubRest->isActive());
    ASSERT_TRUE(AsyncTest::waitUntil(
        [&] {
            return surface.renderedFrames() > renderedBefore && !player->isReportingTime()
                && std::abs(player->currentTime() - store.playerClockStart()) > 1e-3;
        },
        30000));
    watch.current();
    EXPECT_TRUE(m_shown.contains(watch.current())) << "the scrub shows source frame " << watch.current();
    scrubRest->fire();
    ASSERT_TRUE(settleOn(3)) << "scrub made exact";

    // Playback ends on the last frame.
    store.seekTo(m_times.at(last - 10));
    ASSERT_TRUE(settleOn(last - 10));
    store.togglePlay();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store.isPlaying(); }, 60000));
    ASSERT_TRUE(settleOn(last)) << "played to the end";

    // Nothing the surface showed on the way was a hidden frame.
    watch.seen.remove(-2);
    for (int frame : std::as_const(watch.seen))
        EXPECT_TRUE(m_shown.contains(frame)) << "the surface showed source frame " << frame << ", which the file hides";

    // The cut made on picture `cutAt`, exported again, splits the file's pictures there exactly.
    ASSERT_EQ(cuts.cutPoints().size(), 1);
    EXPECT_NEAR(cuts.cutPoints().first(), m_times.at(cutAt), 1e-3);
    const QStringList outputs = exportSegments(m_file, {0, cuts.cutPoints().first(), store.duration()},
                                               workDirectory().filePath(QString::fromLatin1(GetParam().name) + "-again"));
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(referenceFramesOf(outputs.at(0)), m_shown.mid(0, cutAt)) << "the part before the cut";
    EXPECT_EQ(referenceFramesOf(outputs.at(1)), m_shown.mid(cutAt)) << "the part after the cut";
}

INSTANTIATE_TEST_SUITE_P(Files, MpvHiddenFramesTest, ::testing::ValuesIn(clips()),
                         [](const ::testing::TestParamInfo<Clip> &info) { return std::string(info.param.name); });

} // namespace
