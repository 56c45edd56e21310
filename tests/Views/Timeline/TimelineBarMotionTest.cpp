// How the timeline bar moves: zoom commands and re-centring ease the drawn
// window while zoom and offset change at once; the marker of the cut point
// being moved pulses only while it is shown.
#include "DesignSystem/MotionSupport.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/PlayerStoreFixture.h"
#include "Views/Timeline/TimelineBar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class TimelineBarMotionTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        MotionSupport::setReduceMotion(false);
        makeVideoAndCutPointStores();
        // A 600 s video with cut points at 10 s and 30 s in a 600 pt bar: opens at zoom 10.
        loadReadyVideoWithCuts(QStringLiteral("/videos/long.mp4"), 600, {10.0, 30.0});
        bar = std::make_unique<TimelineBar>(store.get(), cuts.get());
        bar->resize(600, 20);
        bar->show();
        QApplication::processEvents();
    }

    void TearDown() override { MotionSupport::setReduceMotion(false); }

    bool settles()
    {
        return AsyncTest::waitUntil([this] { return !bar->isViewportAnimating(); }, 2000);
    }

    std::unique_ptr<TimelineBar> bar;
};

} // namespace

TEST_F(TimelineBarMotionTest, ZoomCommandsEaseTheDrawnWindowWhileTheModelJumps)
{
    ASSERT_DOUBLE_EQ(bar->zoomLevel(), 10);
    EXPECT_DOUBLE_EQ(bar->displayZoomLevel(), 10); // the opening zoom is not animated

    bar->resetZoom();
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 1); // logic sees the new zoom at once
    EXPECT_FALSE(store->timelineZoomed());
    EXPECT_TRUE(bar->isViewportAnimating());
    EXPECT_DOUBLE_EQ(bar->displayZoomLevel(), 10);
    double seen = 10;
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        const double z = bar->displayZoomLevel();
        EXPECT_LE(z, seen); // heads one way only
        seen = z;
        return !bar->isViewportAnimating();
    }, 2000));
    EXPECT_DOUBLE_EQ(bar->displayZoomLevel(), 1);
    EXPECT_DOUBLE_EQ(bar->displayViewOffset(), 0);

    // A global maximise eases in too and ends exactly on the model.
    store->seekTo(300);
    store->requestGlobalZoom(VideoStore::GlobalZoomAction::maximize, QStringLiteral("test"));
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 20);
    EXPECT_TRUE(bar->isViewportAnimating());
    ASSERT_TRUE(settles());
    EXPECT_DOUBLE_EQ(bar->displayZoomLevel(), 20);
    EXPECT_DOUBLE_EQ(bar->displayViewOffset(), bar->viewOffset());
}

TEST_F(TimelineBarMotionTest, HandMovesApplyAtOnceAndRetargetARunningEase)
{
    // A wheel notch is not animated.
    const double offset = bar->viewOffset();
    QWheelEvent notch(QPointF(300, 10), bar->mapToGlobal(QPointF(300, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar.get(), &notch);
    EXPECT_GT(bar->viewOffset(), offset);
    EXPECT_FALSE(bar->isViewportAnimating());
    EXPECT_DOUBLE_EQ(bar->displayViewOffset(), bar->viewOffset());

    // Mid-ease, a hand zoom changes the target: the ease ends on the new values.
    bar->zoomByStep(1.5);
    ASSERT_TRUE(bar->isViewportAnimating());
    bar->applyZoom(1.1, 100);
    const double zoom = bar->zoomLevel(), newOffset = bar->viewOffset();
    EXPECT_DOUBLE_EQ(zoom, 15 * 1.1);
    ASSERT_TRUE(settles());
    EXPECT_DOUBLE_EQ(bar->displayZoomLevel(), zoom);
    EXPECT_DOUBLE_EQ(bar->displayViewOffset(), newOffset);

    // A new video drops any ease at once.
    bar->resetZoom();
    ASSERT_TRUE(bar->isViewportAnimating());
    const QString other = QStringLiteral("/videos/other.mp4");
    probes.set(other, {ScriptedProbe::info(other, 5, 1920, 1080, 25)});
    AsyncTest::run(store->loadVideo(other));
    EXPECT_FALSE(bar->isViewportAnimating());
    EXPECT_DOUBLE_EQ(bar->displayZoomLevel(), bar->zoomLevel());
}

TEST_F(TimelineBarMotionTest, ReRecentringAfterASeekGlidesAndReduceMotionJumps)
{
    // Paused at zoom 10 (window 0…60 s): a seek outside re-centres, animated.
    store->seekTo(300);
    EXPECT_NEAR(bar->viewOffset(), 0.5 - 0.05, 1e-12);
    EXPECT_TRUE(bar->isViewportAnimating());
    ASSERT_TRUE(settles());

    MotionSupport::setReduceMotion(true);
    store->seekTo(30);
    EXPECT_NEAR(bar->viewOffset(), 0, 1e-12);
    EXPECT_FALSE(bar->isViewportAnimating());
    EXPECT_DOUBLE_EQ(bar->displayViewOffset(), 0);
    bar->zoomByStep(1.5);
    EXPECT_FALSE(bar->isViewportAnimating());
    EXPECT_DOUBLE_EQ(bar->displayZoomLevel(), 15);
}

TEST_F(TimelineBarMotionTest, EditMarkerPulsesOnlyWhileShown)
{
    EXPECT_FALSE(bar->isEditMarkerPulsing());
    store->seekTo(30);
    ASSERT_TRUE(settles());
    ASSERT_TRUE(cuts->handleMoveCutPointShortcut()); // moves the cut point at 30 s
    ASSERT_TRUE(cuts->isCutPointEditMode());
    ASSERT_EQ(cuts->selectedCutPointIndex(), 1);
    ASSERT_TRUE(bar->editMarkerX());
    EXPECT_NEAR(*bar->editMarkerX(), 300, 1e-9);
    EXPECT_TRUE(bar->isEditMarkerPulsing());

    // The opacity travels between 0.4 and 1.0.
    double low = 1, high = 0;
    AsyncTest::waitUntil([&] {
        low = std::min(low, bar->editMarkerOpacity());
        high = std::max(high, bar->editMarkerOpacity());
        return high > 0.9;
    }, 20000);
    EXPECT_GE(low, 0.4 - 1e-9);
    EXPECT_GT(high, 0.9);
    EXPECT_LE(high, 1.0 + 1e-9);

    // The marker is drawn in the editing colour at the pulse's opacity.
    QImage image(600, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        bar->paintBar(p, 600);
    }
    EXPECT_GT(qAlpha(image.pixel(300, 1)), 0); // the marker spans the whole height

    // Scrolled out of view: no marker, no pulse; back in view: pulsing again.
    for (int notch = 0; notch < 6; ++notch)
        bar->applyPan(-120, false); // a tenth of the window toward the end
    ASSERT_GT(bar->visibleStart(), 30);
    EXPECT_FALSE(bar->editMarkerX());
    EXPECT_FALSE(bar->isEditMarkerPulsing());
    bar->resetZoom();
    ASSERT_TRUE(settles());
    EXPECT_TRUE(bar->isEditMarkerPulsing());

    // The pulse fades in place, so it runs under reduce motion as well.
    MotionSupport::setReduceMotion(true);
    EXPECT_TRUE(bar->isEditMarkerPulsing());

    cuts->cancelCutPointEditMode();
    EXPECT_FALSE(bar->isEditMarkerPulsing());
    EXPECT_DOUBLE_EQ(bar->editMarkerOpacity(), 0.4);
}

TEST_F(TimelineBarMotionTest, ScrollsWithoutAVideoGoToWhatLiesBehind)
{
    TimelineBar empty(nullptr, nullptr);
    empty.resize(600, 20);
    QWheelEvent e(QPointF(300, 10), QPointF(300, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&empty, &e);
    EXPECT_FALSE(e.isAccepted());
    QApplication::sendEvent(bar.get(), &e); // with a video even an unzoomed bar keeps it
    EXPECT_TRUE(e.isAccepted());
}
