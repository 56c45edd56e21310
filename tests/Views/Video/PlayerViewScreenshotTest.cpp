#include "Views/Video/PlayerView.h"

#include "Platform/Widgets/MpvPlayerBackend.h"
#include "Services/VideoService.h"
#include "Stores/VideoStore.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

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
    if (!out.isEmpty())
        EXPECT_TRUE(view.grab().save(out));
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
