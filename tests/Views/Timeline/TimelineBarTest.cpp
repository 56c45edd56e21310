#include "Stores/CutPointStore.h"
#include "Stores/VideoStore.h"
#include "Views/Timeline/TimeField.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineHoverPreview.h"
#include "Views/Waveform/WaveformView.h"
#include "support/AsyncTest.h"
#include "support/PlayerStoreFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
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
