#include "Services/Video/ThumbnailService.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/PlayerStoreFixture.h"
#include "support/TestMedia.h"
#include "Views/Timeline/TimeField.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineHoverPreview.h"
#include "Views/Waveform/WaveformView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

void mouse(QWidget *w, QEvent::Type type, double x, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF at(x, 10);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

bool wheel(QWidget *w, double x, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(x, 10);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

class TimelineViewsTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override { makeVideoAndCutPointStores(); }

    // A 600 s video at 25 fps with cut points at 10 s and 30 s, in a 600 pt bar (opens at zoom 10).
    void loadWithCuts()
    {
        loadReadyVideoWithCuts(QStringLiteral("/videos/long.mp4"), 600, {10.0, 30.0});
        bar = std::make_unique<TimelineBar>(store.get(), cuts.get());
        bar->resize(600, 20);
        bar->show();
        QApplication::processEvents();
    }

    std::unique_ptr<TimelineBar> bar;
};

} // namespace

TEST_F(TimelineViewsTest, OpensZoomedAndPressOnTickJumpsToTheCutPoint)
{
    loadWithCuts();
    ASSERT_EQ(cuts->cutPoints(), (QList<double>{10.0, 30.0}));
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 10);
    EXPECT_DOUBLE_EQ(bar->viewOffset(), 0);
    EXPECT_TRUE(store->timelineZoomed());

    // 6 pt from the tick at x 100 (inclusive), a 2 pt wobble: still a click.
    mouse(bar.get(), QEvent::MouseButtonPress, 106, Qt::LeftButton);
    EXPECT_EQ(bar->hoveredCutPointIndex(), 0);
    mouse(bar.get(), QEvent::MouseMove, 108, Qt::LeftButton);
    EXPECT_FALSE(bar->isDragging());
    mouse(bar.get(), QEvent::MouseButtonRelease, 108, Qt::NoButton);
    EXPECT_DOUBLE_EQ(store->currentTime(), 10);
    EXPECT_EQ(cuts->selectedCutPointIndex(), 0);
}

TEST_F(TimelineViewsTest, DragScrubsFrameSnappedAndEnds)
{
    loadWithCuts();
    mouse(bar.get(), QEvent::MouseButtonPress, 200, Qt::LeftButton); // no tick: scrubs at once
    EXPECT_TRUE(bar->isDragging());
    EXPECT_TRUE(store->isScrubbing());
    EXPECT_DOUBLE_EQ(store->currentTime(), 20);
    mouse(bar.get(), QEvent::MouseMove, 250.3, Qt::LeftButton);
    EXPECT_NEAR(store->currentTime(), 25.04, 1e-9); // 25.03 snapped to a 25 fps frame
    ASSERT_TRUE(bar->dragPreviewTime());
    EXPECT_NEAR(*bar->dragPreviewTime(), 25.04, 1e-9);
    EXPECT_EQ(bar->followGovernor().mode.kind, FollowGovernor::ModeKind::scrubbing);
    // A press that moves past a tick more than 3 pt also scrubs.
    mouse(bar.get(), QEvent::MouseMove, 900, Qt::LeftButton); // past the end: end of the window
    EXPECT_NEAR(store->currentTime(), 60, 1e-9);
    mouse(bar.get(), QEvent::MouseButtonRelease, 900, Qt::NoButton);
    EXPECT_FALSE(bar->isDragging());
    EXPECT_FALSE(bar->dragPreviewTime());
    EXPECT_EQ(bar->followGovernor().mode.kind, FollowGovernor::ModeKind::paused);

    mouse(bar.get(), QEvent::MouseButtonPress, 300, Qt::LeftButton); // on the 30 s tick
    mouse(bar.get(), QEvent::MouseMove, 303.5, Qt::LeftButton);
    EXPECT_TRUE(bar->isDragging());
    mouse(bar.get(), QEvent::MouseButtonRelease, 303.5, Qt::NoButton);
}

TEST_F(TimelineViewsTest, HoverHighlightsTickAndShowsPreview)
{
    loadWithCuts();
    mouse(bar.get(), QEvent::MouseMove, 303, Qt::NoButton);
    EXPECT_EQ(bar->hoveredCutPointIndex(), 1);
    auto *preview = bar->findChild<TimelineHoverPreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisibleTo(bar.get()));
    EXPECT_NEAR(preview->time(), 30.3, 1e-9);
    EXPECT_NEAR(preview->width(), 279, 1); // 16:9 card without an image
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar.get(), &leave);
    EXPECT_EQ(bar->hoveredCutPointIndex(), -1);
    EXPECT_FALSE(preview->isVisibleTo(bar.get()));
    EXPECT_FALSE(bar->hoverLocation());
}

TEST_F(TimelineViewsTest, HoverCardFollowsThePointerInsideTheBar)
{
    loadWithCuts();
    auto *preview = bar->findChild<TimelineHoverPreview *>();
    ASSERT_NE(preview, nullptr);
    const double card = preview->contentWidth(); // 150 × 16/9 + 12 ≈ 278.7 without an image
    // Near the left end the card is held inside the bar; elsewhere it centres on the pointer.
    for (double x : {5.0, 300.0, 595.0}) {
        mouse(bar.get(), QEvent::MouseMove, x, Qt::NoButton);
        const double center = std::clamp(x, card / 2, 600 - card / 2);
        EXPECT_EQ(preview->pos(), bar->mapTo(bar->window(), QPoint(int(std::lround(center - card / 2)), -178)))
            << x;
    }
}

TEST_F(TimelineViewsTest, ZoomUnderARestingPointerShowsTheNewTimeAndItsPicture)
{
    // Red for the first minute, blue after: the picture tells the two times apart.
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("red-then-blue.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x32:r=1:d=60", "-f", "lavfi", "-i",
                                   "color=c=blue:s=32x32:r=1:d=540", "-filter_complex", "[0][1]concat=n=2:v=1",
                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip}));
    store->attach(std::make_shared<ThumbnailService>(MediaToolTestSupport::systemTools()));
    loadReadyVideoWithCuts(clip, 600, {10.0, 30.0});
    bar = std::make_unique<TimelineBar>(store.get(), cuts.get());
    bar->resize(600, 20);
    bar->show();
    auto *preview = bar->findChild<TimelineHoverPreview *>();
    ASSERT_NE(preview, nullptr);
    const auto centre = [&] {
        const QImage &image = bar->hoverPreviewImage();
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    };
    const auto isRed = [](QColor c) { return c.isValid() && c.red() > 200 && c.blue() < 60; };
    const auto isBlue = [](QColor c) { return c.isValid() && c.blue() > 200 && c.red() < 60; };

    mouse(bar.get(), QEvent::MouseMove, 303, Qt::NoButton); // zoom 10: 30.3 s
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return isRed(centre()); }, 120000));
    EXPECT_NEAR(preview->time(), 30.3, 1e-9);

    // Shift+Z: the whole video in the bar, 303 s under the same pointer.
    store->toggleGlobalZoom();
    ASSERT_DOUBLE_EQ(bar->zoomLevel(), 1);
    EXPECT_NEAR(preview->time(), 303, 1e-9);
    EXPECT_TRUE(preview->isVisibleTo(bar.get()));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return isBlue(centre()); }, 120000));
}

TEST_F(TimelineViewsTest, WheelZoomsPansAndIgnoresBadInput)
{
    loadWithCuts();
    bar->resetZoom();
    EXPECT_TRUE(wheel(bar.get(), 300, {0, 120})); // unzoomed: swallowed, nothing moves
    EXPECT_DOUBLE_EQ(bar->viewOffset(), 0);
    EXPECT_TRUE(wheel(bar.get(), 300, {0, 120}, Qt::ControlModifier));
    EXPECT_NEAR(bar->zoomLevel(), 1.1, 1e-12);
    EXPECT_NEAR(bar->viewOffset(), 0.5 - 0.5 / 1.1, 1e-12);
    const double offset = bar->viewOffset();
    // A notch pans a tenth of the window (0.1 / 1.1 of the video), clamped to the axis.
    wheel(bar.get(), 300, {0, 120});
    EXPECT_NEAR(bar->viewOffset(), std::max(0.0, offset - 0.1 / 1.1), 1e-12);
    wheel(bar.get(), 300, {0, -120});
    EXPECT_NEAR(bar->viewOffset(), std::min(1 - 1 / 1.1, 0.1 / 1.1), 1e-12);
    EXPECT_TRUE(wheel(bar.get(), 300, {0, 0}, Qt::ControlModifier)); // no delta: swallowed, no zoom
    EXPECT_NEAR(bar->zoomLevel(), 1.1, 1e-12);
    bar->applyZoom(std::numeric_limits<double>::quiet_NaN(), 300);
    bar->applyPan(std::numeric_limits<double>::infinity(), true);
    EXPECT_NEAR(bar->zoomLevel(), 1.1, 1e-12);

    store->requestGlobalZoom(VideoStore::GlobalZoomAction::maximize, QStringLiteral("test"));
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 20);
    store->requestGlobalZoom(VideoStore::GlobalZoomAction::reset, QStringLiteral("test"));
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 1);
    EXPECT_FALSE(store->timelineZoomed());
}

TEST_F(TimelineViewsTest, EachNewVideoOpensAtItsOwnInitialZoom)
{
    loadWithCuts(); // 600 s in 600 pt: zoom 10
    ASSERT_DOUBLE_EQ(bar->zoomLevel(), 10);
    bar->applyZoom(1.5, 300); // a zoom by hand is not carried over either

    // The new path is announced while the store still holds 600 s; the bar
    // stays at 1 until the new video has loaded, then takes its own zoom.
    const QString shortClip = QStringLiteral("/videos/short.mp4");
    probes.set(shortClip, {ScriptedProbe::info(shortClip, 5), 50});
    auto loading = store->loadVideo(shortClip);
    ASSERT_TRUE(store->isLoading());
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 1);
    EXPECT_DOUBLE_EQ(bar->viewOffset(), 0);
    AsyncTest::run(std::move(loading));
    EXPECT_DOUBLE_EQ(store->duration(), 5);
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 1);
    EXPECT_DOUBLE_EQ(bar->displayZoomLevel(), 1);
    EXPECT_FALSE(store->timelineZoomed());

    // Back to a long video, and then to another of the very same length
    // (no duration change at all): each opens zoomed again.
    loadReadyVideo(QStringLiteral("/videos/other.mp4"), 600);
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 10);
    bar->resetZoom();
    loadReadyVideo(QStringLiteral("/videos/third.mp4"), 600);
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 10);
    EXPECT_TRUE(store->timelineZoomed());

    // A video that fails to load leaves the bar unzoomed.
    auto failing = store->loadVideo(QStringLiteral("/videos/broken.mp4"));
    AsyncTest::run(std::move(failing));
    EXPECT_DOUBLE_EQ(bar->zoomLevel(), 1);
}

// The largest difference of any colour channel between two images of one size.
int largestChannelDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

TEST_F(TimelineViewsTest, APlayheadTickRepaintsOnlyTheStripItCrossedFromCachedLayers)
{
    loadWithCuts();
    player->completeAllSeeks(); // time reports count again
    bar->resetZoom();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !bar->isViewportAnimating(); }, 20000));
    cuts->toggleDiscardSegment(1); // 10–30 s striped
    const auto fresh = [&] {
        QImage image(600, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        bar->paintBar(p, 600);
        return image;
    };
    QImage shown(600, 20, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    const auto repaint = [&](const QRect &region) {
        QPainter p(&shown);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(region, Qt::transparent); // what lies behind the bar is not ours
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        bar->paintCached(p, region);
    };
    player->reportTime(100);
    repaint(bar->rect());
    EXPECT_LE(largestChannelDifference(shown, fresh()), 2);
    const quint64 builds = bar->layerBuildCount();

    // A 25 fps tick moves the playhead 0.04 px: a strip a dozen points wide
    // is repainted, the cached layers are reused, and the picture is the
    // same as a whole paint drawn afresh.
    for (double t : {100.04, 100.08, 101.0, 20.0}) {
        player->reportTime(t);
        const QRect dirty = bar->lastPlayheadUpdate();
        EXPECT_LE(dirty.width(), t == 20.0 ? 100 : 16) << t;
        EXPECT_TRUE(dirty.contains(QPoint(int(t), 10))) << t;
        repaint(dirty);
        EXPECT_LE(largestChannelDifference(shown, fresh()), 2) << t;
    }
    EXPECT_EQ(bar->layerBuildCount(), builds);

    // What the layers show changes: they are built again, once.
    store->seekTo(300);
    cuts->addCutPoint();
    repaint(bar->rect());
    repaint(bar->rect());
    EXPECT_EQ(bar->layerBuildCount(), builds + 1);
    EXPECT_LE(largestChannelDifference(shown, fresh()), 2);
    mouse(bar.get(), QEvent::MouseMove, 300, Qt::NoButton); // hovering the new tick
    ASSERT_EQ(bar->hoveredCutPointIndex(), 2);
    repaint(bar->rect());
    EXPECT_EQ(bar->layerBuildCount(), builds + 2);
    EXPECT_LE(largestChannelDifference(shown, fresh()), 2);
    bar->applyZoom(2, 300);
    repaint(bar->rect());
    EXPECT_EQ(bar->layerBuildCount(), builds + 3);
    EXPECT_LE(largestChannelDifference(shown, fresh()), 2);
}

TEST_F(TimelineViewsTest, EmptyVideoDrawsAndSeeksNothing)
{
    bar = std::make_unique<TimelineBar>(store.get(), cuts.get());
    bar->resize(0, 20);
    mouse(bar.get(), QEvent::MouseButtonPress, 10, Qt::LeftButton);
    EXPECT_FALSE(bar->isDragging());
    bar->resize(600, 20);
    mouse(bar.get(), QEvent::MouseButtonPress, 10, Qt::LeftButton);
    EXPECT_FALSE(bar->isDragging()); // duration 0
    EXPECT_TRUE(bar->currentTicks().isEmpty());
    QImage image(600, 20, QImage::Format_ARGB32);
    QPainter p(&image);
    bar->paintBar(p, 600); // no playhead, no crash
}

TEST_F(TimelineViewsTest, WaveformStripZoomsAndScrubs)
{
    const QString path = QStringLiteral("/videos/long.mp4");
    probes.set(path, {ScriptedProbe::info(path, 600, 1920, 1080, 25)});
    AsyncTest::run(store->loadVideo(path));
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 600);
    WaveformView wave(store.get());
    wave.resize(500, 80);
    wave.show();
    QApplication::processEvents();
    EXPECT_NEAR(wave.zoomLevel(), 36, 1e-9); // 30 × 600 / 500
    EXPECT_TRUE(store->waveformZoomed());

    WaveformSamples samples;
    samples.samples = QList<float>(1000, 0.5f);
    samples.rms = QList<float>(999, 0.2f); // mismatched: RMS not drawn
    samples.duration = 600;
    wave.setSamples(samples, 600);
    QImage image(500, 80, QImage::Format_ARGB32);
    QPainter p(&image);
    wave.paintStrip(p, 500, 80);

    wave.resetZoom();
    mouse(&wave, QEvent::MouseButtonDblClick, 125, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(wave.zoomLevel(), 50);
    EXPECT_NEAR(wave.viewOffset(), 0.25 - 0.25 / 50, 1e-12);
    wave.resetZoom();
    EXPECT_TRUE(wheel(&wave, 250, {0, 120}, Qt::ControlModifier));
    EXPECT_NEAR(wave.zoomLevel(), 1.15, 1e-12);

    mouse(&wave, QEvent::MouseButtonPress, 250, Qt::LeftButton);
    EXPECT_TRUE(store->isScrubbing());
    EXPECT_NEAR(store->currentTime(), 600 / 1.15 * 0.5 + wave.viewOffset() * 600, 1e-9);
    mouse(&wave, QEvent::MouseButtonRelease, 250, Qt::NoButton);
}

TEST_F(TimelineViewsTest, TimeFieldCommitsOnlyValidTimesAndSteps)
{
    QList<double> reported;
    TimeField field([&](double t) { reported.append(t); });
    field.setMaxValue(4000);
    field.setValue(3723.456);
    EXPECT_EQ(field.text(), QStringLiteral("01:02:03.46"));
    field.setValue(-5);
    EXPECT_EQ(field.text(), QStringLiteral("00:00:00.00"));
    for (const char *text : {"00:60:00", "00:00:61", "abc", "02:00:00"}) {
        field.setText(QString::fromLatin1(text));
        field.commitInput();
    }
    EXPECT_TRUE(reported.isEmpty());
    field.setText(QStringLiteral(" 1:2:3 "));
    field.commitInput();
    field.setText(QStringLiteral("00:00:05.5"));
    field.commitInput();
    EXPECT_EQ(reported, (QList<double>{3723.0, 5.5}));

    reported.clear();
    field.setMaxValue(10);
    field.setText(QStringLiteral("00:00:09.50"));
    field.stepSegment(2, 1, false);
    EXPECT_EQ(field.text(), QStringLiteral("00:00:10.00"));
    field.setMaxValue(0);
    field.stepSegment(3, 1, false);
    EXPECT_EQ(reported, (QList<double>{10.0, 0.0}));
}
