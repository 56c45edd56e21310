// What lies over the video for a while (a guide card, a toast, a dragged
// item) leaves nothing behind on the picture once it goes, paused or playing:
// the picture area of the window's pixels equals the video frame the surface
// holds. The window's pixels are those of its backing store (what reached
// the screen), not a fresh rendering of the widgets.
//
// Compared with the frame, never judged by eye: the test pattern the clips
// are made from carries a grey bar, later a grey cross, that moves across the
// picture with time, and on a screenshot it looks like something left behind
// by the quick-cut panel or the playhead.
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/ToastView.h"
#include "Player/MpvPlayerBackend.h"
#include "Stores/GuidanceStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Shared/GuidanceCard.h"
#include "Views/Shared/GuidePopover.h"
#include "Views/Video/MpvSoftwareSurface.h"
#include "Views/Video/PlayerView.h"

#include <QDir>
#include <QGraphicsEffect>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// What of the surface no control on screen lies over (in the surface). Layers
// that cover the whole picture (the toast's, the subtitles') draw nothing
// there while they show nothing, so the picture under them is compared.
QRegion uncovered(QWidget *window, QWidget *surface)
{
    const QRect area(surface->mapTo(window, QPoint(0, 0)), surface->size());
    QRegion open(area);
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget == surface || widget->isAncestorOf(surface) || !widget->isVisible())
            continue;
        QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (place.contains(area))
            continue;
        // With the shadow it casts.
        if (const QGraphicsEffect *effect = widget->graphicsEffect())
            place = effect->boundingRectFor(QRectF(place)).toAlignedRect();
        open -= place;
    }
    return open.translated(-area.topLeft());
}

// The window's pixels over the surface, where nothing else lies now, that
// differ from the surface's frame by more than the rounding of a copy.
int stalePixels(QWidget *window, MpvSoftwareSurface *surface)
{
    const QImage frame = surface->frame().convertToFormat(QImage::Format_RGB32);
    if (frame.isNull())
        return -1;
    const QRect area(surface->mapTo(window, QPoint(0, 0)), frame.size());
    const QRegion compared = uncovered(window, surface);
    const QImage shown = window->screen()
                             ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (shown.size() != frame.size())
        return -2;
    int stale = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if (!compared.contains(QPoint(x, y)))
                continue;
            if (std::abs(qRed(a[x]) - qRed(b[x])) > 4 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 4
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > 4)
                ++stale;
        }
    }
    return stale;
}

// Waits until the picture on screen is the frame; the stale pixels last counted otherwise.
int settledStalePixels(QWidget *window, MpvSoftwareSurface *surface)
{
    int stale = -1;
    AsyncTest::waitUntil([&] { return (stale = stalePixels(window, surface)) == 0; }, 5000);
    return stale;
}

GuidePopover *shownGuide(QWidget *window)
{
    for (auto *popover : window->findChildren<GuidePopover *>())
        if (popover->isVisible())
            return popover;
    return nullptr;
}

} // namespace

TEST(PictureOverlayRepaint, NothingThatLayOverThePictureStaysOnIt)
{
    {
        QSettings defaults;
        for (auto guide : {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform,
                           GuidanceStore::Guide::quickCut})
            defaults.setValue(GuidanceStore::storageKey(guide), false);
    }
    QTemporaryDir home;
    const QString clip = QDir(home.path()).filePath(QStringLiteral("harbour.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 30, QStringLiteral("640x360")));
    AppDelegate delegate;
    AppDependencies::Options options;
    options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
    options.makePlayerBackend = [] {
        MpvPlayerBackend::Options mpv;
        mpv.audioOutput = QStringLiteral("null");
        return std::make_unique<MpvPlayerBackend>(mpv);
    };
    AppDependencies dependencies(MediaToolTestSupport::systemTools(), &delegate, std::move(options));
    VideoStore *video = dependencies.videoStore();

    ReadyRootView page(dependencies);
    page.resize(1600, 1000);
    page.show();
    auto *surface = qobject_cast<MpvSoftwareSurface *>(page.playerView()->surface());
    ASSERT_NE(surface, nullptr);
    AsyncTest::run(video->loadVideo(clip));
    ASSERT_TRUE(AsyncTest::waitUntil(
        [&] { return video->duration() > 29 && surface->shownFrames() > 0 && !video->isLoading(); }, 30000));
    const QRect picture(surface->mapTo(&page, QPoint(0, 0)), surface->size());

    // A card the size of a dragged row, carried across the picture and dropped.
    const auto dragAGhostAcross = [&] {
        QWidget ghost(&page);
        ghost.setAutoFillBackground(true);
        QPalette grey = ghost.palette();
        grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        ghost.setPalette(grey);
        ghost.setGeometry(picture.x() + 20, picture.y() + 40, 420, 44);
        ghost.show();
        for (int step = 0; step < 8; ++step) {
            ghost.move(ghost.pos() + QPoint(30, 25));
            AsyncTest::waitUntil([] { return false; }, 30);
        }
    };
    const auto showAToast = [&] {
        dependencies.toastStore()->show(QStringLiteral("Saved"), 0.3, ToastKind::success);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return page.toastView()->isShowingCapsule(); }, 5000));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !page.toastView()->isShowingCapsule(); }, 10000));
    };
    // Dismisses each guide the page offers until one lay over the picture.
    const auto dismissGuides = [&] {
        bool overPicture = false;
        for (int i = 0; i < 3 && !overPicture; ++i) {
            GuidePopover *guide = nullptr;
            if (!AsyncTest::waitUntil([&] { return (guide = shownGuide(&page)) != nullptr; }, 5000))
                break;
            AsyncTest::waitUntil([] { return false; }, 300);
            overPicture = guide->geometry().intersects(picture);
            auto *card = qobject_cast<GuidanceCard *>(guide->content());
            ASSERT_NE(card, nullptr);
            card->dismissButton()->click();
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return !guide->isVisible(); }, 5000));
        }
        EXPECT_TRUE(overPicture) << "no guide lay over the picture";
    };

    // Paused.
    dismissGuides();
    EXPECT_EQ(settledStalePixels(&page, surface), 0) << "after a guide, paused";
    showAToast();
    EXPECT_EQ(settledStalePixels(&page, surface), 0) << "after a toast, paused";
    dragAGhostAcross();
    EXPECT_EQ(settledStalePixels(&page, surface), 0) << "after a dragged item, paused";

    // Playing: the next pictures cover what went, and so does the picture the player stops on.
    video->togglePlay();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->currentTime() > 1.0; }, 15000));
    // A cut stops playback and offers the quick-cut guide, over the picture.
    dependencies.cutPointStore()->addCutPoint();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return shownGuide(&page) != nullptr; }, 5000));
    if (!video->isPlaying())
        video->togglePlay();
    dismissGuides();
    showAToast();
    dragAGhostAcross();
    EXPECT_TRUE(video->isPlaying());
    video->togglePlay();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !video->isPlaying(); }, 5000));
    EXPECT_EQ(settledStalePixels(&page, surface), 0) << "after overlays over the playing picture";

    // The quick-cut panel shows one row less at the first and the last segment.
    for (double at : {6.0, 12.0, 18.0}) {
        video->seekTo(at);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return std::abs(video->currentTime() - at) < 0.05; }, 10000));
        dependencies.cutPointStore()->addCutPoint();
    }
    for (double at : {2.0, 9.0, 24.0, 15.0, 3.0}) {
        video->seekTo(at);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return std::abs(video->currentTime() - at) < 0.05; }, 10000));
        EXPECT_EQ(settledStalePixels(&page, surface), 0) << "after the quick-cut panel changed, paused at " << at;
    }

    // Cutting frame by frame, as by keys: steps a tenth of a second apart,
    // a cut, more steps, another cut.
    const auto stepFrames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            video->nextFrame();
            AsyncTest::waitUntil([] { return false; }, 100);
        }
    };
    video->seekTo(0.0);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->currentTime() < 0.05; }, 10000));
    stepFrames(10);
    EXPECT_EQ(settledStalePixels(&page, surface), 0) << "after frame steps";
    stepFrames(20);
    dependencies.cutPointStore()->addCutPoint();
    stepFrames(45);
    dependencies.cutPointStore()->addCutPoint();
    EXPECT_NEAR(video->currentTime(), 75.0 / 25, 0.01) << "75 frames in, at 25 a second";
    EXPECT_EQ(settledStalePixels(&page, surface), 0) << "after frame steps and cuts";
}
