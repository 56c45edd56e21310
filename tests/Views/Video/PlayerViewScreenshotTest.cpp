#include "Views/Video/PlayerView.h"

#include "Player/MpvPlayerBackend.h"
#include "Services/Video/VideoService.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "Views/Video/MpvSoftwareSurface.h"

#include <gtest/gtest.h>

#include <mpv/client.h>

#include <array>

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

// Draws a playing clip through libmpv's software renderer and, when
// KADREL_PLAYER_SCREENSHOT names a file, saves the picture there for a person
// to look at (run under Xvfb).
TEST(PlayerViewScreenshotTest, SoftwareSurfaceShowsThePlayingClip)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 10));

    MpvPlayerBackend::Options options;
    options.audioOutput = QStringLiteral("null");
    auto backend = std::make_unique<MpvPlayerBackend>(options);
    ASSERT_TRUE(backend->isValid());
    VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()), std::move(backend));

    PlayerView view(&store, nullptr, nullptr, PlayerView::RenderPath::software);
    view.resize(480, 270);
    view.show();
    auto *surface = qobject_cast<MpvSoftwareSurface *>(view.surface());
    ASSERT_NE(surface, nullptr);

    AsyncTest::run(store.loadVideo(clip));
    store.togglePlay();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store.currentTime() > 1.0 && surface->renderedFrames() > 5; }, 15000));
    store.togglePlay();

    const QImage frame = surface->frame();
    ASSERT_FALSE(frame.isNull());
    // testsrc2 is colourful: the middle of the picture is not black.
    const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(middle.red() + middle.green() + middle.blue(), 30);

    const QString out = qEnvironmentVariable("KADREL_PLAYER_SCREENSHOT");
    if (!out.isEmpty()) {
        EXPECT_TRUE(view.grab().save(out));
    }
}

// The OpenGL surface, for a person to look at under Xvfb (GLX): runs only when
// KADREL_PLAYER_GL_SCREENSHOT names the picture to write.
TEST(PlayerViewScreenshotTest, OpenGLSurfaceShowsThePlayingClip)
{
    const QString out = qEnvironmentVariable("KADREL_PLAYER_GL_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set KADREL_PLAYER_GL_SCREENSHOT to run";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 10));
    MpvPlayerBackend::Options options;
    options.audioOutput = QStringLiteral("null");
    VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()),
                     std::make_unique<MpvPlayerBackend>(options));
    PlayerView view(&store, nullptr, nullptr, PlayerView::RenderPath::openGL);
    view.resize(480, 270);
    view.show();
    AsyncTest::run(store.loadVideo(clip));
    store.rotateClockwise();
    store.togglePlay();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store.currentTime() > 1.0; }, 15000));
    store.togglePlay();
    AsyncTest::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(view.grab().save(out));
}

namespace {

// A 2 s clip whose upper half is red and lower half blue; with `turned` its
// container also says the picture is to be shown turned (mpv reads the turn).
bool makeTwoColourClip(const QString &path, bool turned)
{
    const QString upright = turned ? path + QStringLiteral(".upright.mp4") : path;
    if (!TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("color=c=red:s=320x120:r=25:d=2"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("color=c=blue:s=320x120:r=25:d=2"), QStringLiteral("-filter_complex"),
                            QStringLiteral("[0][1]vstack,format=yuv420p"), QStringLiteral("-c:v"),
                            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), upright}))
        return false;
    if (!turned)
        return true;
    // A stream copy is where this ffmpeg turns the tag into the display matrix.
    return TestMedia::ffmpeg({QStringLiteral("-i"), upright, QStringLiteral("-c"), QStringLiteral("copy"),
                              QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"), path});
}

enum class Side { red, blue, black, other };

Side sideAt(const QImage &image, double fx, double fy)
{
    const QColor c = image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
    if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
        return Side::red;
    if (c.blue() > 150 && c.red() < 90 && c.green() < 90)
        return Side::blue;
    if (c.red() + c.green() + c.blue() < 40)
        return Side::black;
    return Side::other;
}

} // namespace

// mpv's software renderer cannot turn pictures (a quarter turn used to abort
// the process), so the surface turns them: the file's own rotation and the
// user's, added up.
TEST(PlayerViewScreenshotTest, SoftwareSurfaceTurnsThePicture)
{
    QTemporaryDir dir;
    // What a 480×270 view shows of the clip turned clockwise by 0, 1, 2, 3
    // quarter turns: the colours near the top and the bottom and left and
    // right of the middle, and whether black bars stand beside a portrait picture.
    struct Look {
        std::array<Side, 4> samples;
        bool portrait;
    };
    const Look looks[] = {
        {{Side::red, Side::blue, Side::red, Side::red}, false},
        {{Side::blue, Side::blue, Side::blue, Side::red}, true},
        {{Side::blue, Side::red, Side::blue, Side::blue}, false},
        {{Side::red, Side::red, Side::red, Side::blue}, true},
    };
    struct Case {
        bool fileTurned;
        int userTurns; // clockwise quarter turns by the user
    };
    for (const Case c : {Case{false, 0}, Case{false, 1}, Case{false, 2}, Case{false, 3}, Case{true, 0},
                         Case{true, 1}}) {
        SCOPED_TRACE(testing::Message() << "file turned " << c.fileTurned << ", user turns " << c.userTurns);
        const QString clip = dir.filePath(c.fileTurned ? QStringLiteral("turned.mp4") : QStringLiteral("upright.mp4"));
        if (!QFile::exists(clip)) {
            ASSERT_TRUE(makeTwoColourClip(clip, c.fileTurned));
        }
        MpvPlayerBackend::Options options;
        options.audioOutput = QStringLiteral("null");
        auto backend = std::make_unique<MpvPlayerBackend>(options);
        MpvPlayerBackend *player = backend.get();
        VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()), std::move(backend));
        PlayerView view(&store, nullptr, nullptr, PlayerView::RenderPath::software);
        view.resize(480, 270);
        view.show();
        auto *surface = qobject_cast<MpvSoftwareSurface *>(view.surface());
        ASSERT_NE(surface, nullptr);
        AsyncTest::run(store.loadVideo(clip));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded(); }, 15000));
        for (int i = 0; i < c.userTurns; ++i)
            store.rotateClockwise();
        qint64 fileRotation = 0;
        mpv_get_property(player->handle(), "current-tracks/video/demux-rotation", MPV_FORMAT_INT64, &fileRotation);
        if (c.fileTurned)
            ASSERT_TRUE(fileRotation == 90 || fileRotation == 270) << fileRotation;
        else
            ASSERT_EQ(fileRotation, 0);
        const Look &look = looks[((fileRotation / 90) + c.userTurns) % 4];

        // The picture settles once mpv has drawn the loaded file with the rotation in force.
        const auto seen = [](const QImage &f) {
            return std::array{sideAt(f, 0.45, 0.15), sideAt(f, 0.45, 0.85), sideAt(f, 0.40, 0.3),
                              sideAt(f, 0.60, 0.3)};
        };
        const auto settled = [&] {
            const QImage f = surface->frame();
            return !f.isNull() && f.size() == QSize(480, 270) && seen(f) == look.samples;
        };
        ASSERT_TRUE(AsyncTest::waitUntil(settled, 15000));
        // On screen the bars are opaque black, as the OpenGL renderer draws them.
        const QImage shown = view.grab().toImage();
        ASSERT_EQ(shown.size(), QSize(480, 270));
        EXPECT_EQ(seen(shown), look.samples);
        EXPECT_EQ(shown.pixelColor(5, 135), QColor(Qt::black));
        EXPECT_EQ(sideAt(shown, 0.2, 0.5) == Side::black, look.portrait);
    }
}

// Opening another video after playing and pausing one shows the new video's
// first picture, not the last picture of the one before, also on a machine
// without a working audio device (the player is left to pick its own output,
// as the app does).
TEST(PlayerViewScreenshotTest, SoftwareSurfaceShowsTheNextVideoOpenedWhilePaused)
{
    QTemporaryDir dir;
    const auto makeSolid = [&](const QString &name, const QString &colour) {
        const QString path = dir.filePath(name);
        const bool made = TestMedia::ffmpeg(
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("color=c=%1:s=320x180:r=30:d=5").arg(colour), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("sine=d=5"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
             QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), path});
        return made ? path : QString();
    };
    const QString red = makeSolid(QStringLiteral("red.mp4"), QStringLiteral("red"));
    const QString blue = makeSolid(QStringLiteral("blue.mp4"), QStringLiteral("blue"));
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());

    MpvPlayerBackend::Options options;
    auto backend = std::make_unique<MpvPlayerBackend>(options);
    MpvPlayerBackend *player = backend.get();
    VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()), std::move(backend));
    PlayerView view(&store, nullptr, nullptr, PlayerView::RenderPath::software);
    view.resize(480, 270);
    view.show();
    auto *surface = qobject_cast<MpvSoftwareSurface *>(view.surface());
    ASSERT_NE(surface, nullptr);

    const auto middleIs = [&](Side side) {
        const QImage f = surface->frame();
        return !f.isNull() && sideAt(f, 0.5, 0.5) == side;
    };
    for (int round = 0; round < 4; ++round) {
        const QString &from = round % 2 == 0 ? red : blue;
        const QString &to = round % 2 == 0 ? blue : red;
        const Side fromSide = round % 2 == 0 ? Side::red : Side::blue;
        const Side toSide = round % 2 == 0 ? Side::blue : Side::red;
        AsyncTest::run(store.loadVideo(from));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded() && middleIs(fromSide); }, 20000));
        store.togglePlay();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return store.currentTime() > 0.5; }, 20000));
        store.togglePlay();
        AsyncTest::run(store.loadVideo(to));
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded() && middleIs(toSide); }, 20000))
            << round << " loaded=" << player->isItemLoaded() << " frameNull=" << surface->frame().isNull()
            << " middleFrom=" << middleIs(fromSide) << " rendered=" << surface->renderedFrames();
    }
}

// Where the picture is drawn in software anyway, the surface is made with the
// player at start-up, before any view: mpv opens the file and decodes its first
// picture meanwhile, and the first view over that player takes the surface and
// shows the picture. A surface made for one player is never given to another.
TEST(PlayerViewScreenshotTest, ASurfaceMadeAheadDrawsBeforeTheViewAndTheViewTakesIt)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTwoColourClip(clip, false));
    MpvPlayerBackend::Options options;
    options.audioOutput = QStringLiteral("null");
    auto backend = std::make_unique<MpvPlayerBackend>(options);
    MpvPlayerBackend *player = backend.get();
    const quint64 item = player->openAhead(clip);
    QPointer<QWidget> ahead = PlayerView::prepareSurface(player);
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(PlayerView::prepareSurface(player), nullptr) << "one at a time";
    EXPECT_FALSE(ahead->isVisible());
    auto *surface = qobject_cast<MpvSoftwareSurface *>(ahead.data());
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded() && surface->renderedFrames() > 0; }, 15000))
        << "decoded before any view exists";

    {
        // A view over another player makes its own.
        VideoStore other(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()),
                         std::make_unique<MpvPlayerBackend>(options));
        PlayerView elsewhere(&other, nullptr, nullptr, PlayerView::RenderPath::automatic);
        EXPECT_NE(elsewhere.surface(), ahead.data());
        EXPECT_EQ(ahead->parent(), nullptr);
    }

    VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()), std::move(backend));
    PlayerView view(&store, nullptr, nullptr, PlayerView::RenderPath::automatic);
    EXPECT_EQ(view.surface(), ahead.data());
    EXPECT_EQ(ahead->parent(), &view);
    view.resize(480, 270);
    view.show();
    AsyncTest::run(store.loadVideo(clip));
    EXPECT_EQ(player->currentItem(), item) << "the file opened ahead is taken over";
    const auto upperHalfRed = [&] {
        const QImage shown = surface->frame();
        return shown.size() == QSize(480, 270) && sideAt(shown, 0.5, 0.25) == Side::red
            && sideAt(shown, 0.5, 0.75) == Side::blue;
    };
    ASSERT_TRUE(AsyncTest::waitUntil(upperHalfRed, 15000));
    EXPECT_TRUE(surface->isVisible());
}
