// The waveform strip: its envelope drawing (built once per samples, size and
// viewport), the stronger played side, scroll ownership and edge auto-pan.
#include "DesignSystem/VerticalScrollRegionArbiter.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/PlayerStoreFixture.h"
#include "Views/Waveform/WaveformView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class WaveformViewTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override { makeVideoStore(); }

    void load(double seconds) { loadReadyVideo(QStringLiteral("/videos/clip.mp4"), seconds); }

    static WaveformSamples flatSamples(int buckets, double seconds, float peak, float rms)
    {
        WaveformSamples s;
        s.samples = QList<float>(buckets, peak);
        s.rms = QList<float>(buckets, rms);
        s.duration = seconds;
        return s;
    }

    // A 500 × 80 strip showing all of a 600 s video, with flat samples of
    // peak 0.5 and RMS 0.2 in 1000 buckets.
    static void showFlatWholeVideo(WaveformView &wave)
    {
        wave.resize(500, 80);
        wave.setSamples(flatSamples(1000, 600, 0.5f, 0.2f), 600);
        wave.resetZoom();
    }

    static QImage paint(const WaveformView &view, int w, int h)
    {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        view.paintStrip(p, w, h);
        return image;
    }

    static void mouse(QWidget *w, QEvent::Type type, double x, Qt::MouseButtons buttons)
    {
        const QPointF at(x, 10);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

} // namespace

TEST_F(WaveformViewTest, EnvelopeIsBuiltOncePerSamplesSizeAndViewport)
{
    load(600);
    WaveformView wave(store.get());
    showFlatWholeVideo(wave);
    paint(wave, 500, 80);
    const quint64 builds = wave.envelopeBuildCount();
    // The playhead moving only repaints.
    for (double t : {10.0, 20.0, 300.0}) {
        wave.setProgress(t);
        paint(wave, 500, 80);
    }
    EXPECT_EQ(wave.envelopeBuildCount(), builds);
    // A zoom, another size and new samples each rebuild once.
    wave.applyZoom(2, 250);
    paint(wave, 500, 80);
    paint(wave, 500, 80);
    EXPECT_EQ(wave.envelopeBuildCount(), builds + 1);
    paint(wave, 400, 80);
    EXPECT_EQ(wave.envelopeBuildCount(), builds + 2);
    wave.setSamples(flatSamples(1000, 600, 0.4f, 0.2f), 600);
    paint(wave, 400, 80);
    EXPECT_EQ(wave.envelopeBuildCount(), builds + 3);
}

namespace {

// The regions a widget's paint events covered.
class PaintRecorder : public QObject
{
public:
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

} // namespace

// While only the playhead moves (as during playback), the strip repaints the
// part the cursor and the played side's edge crossed, not the whole strip, and
// nothing when the playhead stands where it was painted.
TEST_F(WaveformViewTest, APlayheadMoveRepaintsOnlyTheStripItCrossed)
{
    load(600);
    WaveformView wave(store.get());
    showFlatWholeVideo(wave);
    PaintRecorder paints;
    wave.installEventFilter(&paints);
    wave.setProgress(100);
    wave.show();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !paints.regions.isEmpty(); }));
    // Posted repaints are delivered at once: what was asked for is painted now.
    const auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    // The whole video in view: the window never follows the playhead.
    wave.resetZoom();
    settle();
    ASSERT_EQ(wave.zoomLevel(), 1);
    struct Move {
        double to;
        int widest; // 0: nothing is repainted
    };
    // 600 s over 500 points: 100 s at x 83, 300 s at x 250.
    for (const Move m : {Move{100.04, 20}, Move{100.04, 0}, Move{300, 190}, Move{300, 0}, Move{299.96, 20}}) {
        paints.regions.clear();
        wave.setProgress(m.to);
        settle();
        if (m.widest == 0) {
            EXPECT_TRUE(paints.regions.isEmpty()) << m.to;
            continue;
        }
        ASSERT_FALSE(paints.regions.isEmpty()) << m.to;
        QRegion all;
        for (const QRegion &r : std::as_const(paints.regions))
            all += r;
        EXPECT_LE(all.boundingRect().width(), m.widest) << m.to;
        EXPECT_TRUE(all.contains(QPoint(int(m.to * 500 / 600), 40))) << m.to;
    }
    // New samples change the whole strip.
    paints.regions.clear();
    wave.setSamples(flatSamples(1000, 600, 0.4f, 0.2f), 600);
    settle();
    ASSERT_FALSE(paints.regions.isEmpty());
    EXPECT_EQ(paints.regions.first().boundingRect(), wave.rect());
}

TEST_F(WaveformViewTest, PlayedSideIsStrongerAndTheShapesAreMirrored)
{
    load(600);
    WaveformView wave(store.get());
    // Peaks 0.5 reach 18.4 pt from the centre line; RMS 0.2^0.75 ≈ 0.299 reaches 11 pt.
    showFlatWholeVideo(wave);
    wave.setProgress(300); // the playhead in the middle
    const QImage image = paint(wave, 500, 80);
    const auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
    // Peak band only (row 25), the core (row 40) and outside the shape (row 70).
    EXPECT_GT(alpha(100, 25), alpha(400, 25));
    EXPECT_GT(alpha(100, 40), alpha(400, 40));
    EXPECT_GT(alpha(400, 40), alpha(400, 25)); // the core is stronger than the peak band
    EXPECT_EQ(alpha(100, 70), alpha(400, 70)); // background only

    // Without samples there is no shape: only the background, alike on both sides.
    wave.setSamples(std::nullopt, 600);
    const QImage empty = paint(wave, 500, 80);
    EXPECT_EQ(empty.pixel(100, 40), empty.pixel(400, 40));
    // The shape covers the rows 40 ± 18.4, mirrored about the centre line.
    for (int x : {100, 400}) {
        int top = -1, bottom = -1;
        for (int y = 0; y < 80; ++y) {
            if (image.pixel(x, y) != empty.pixel(x, y)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        EXPECT_EQ(top, 21) << x;
        EXPECT_EQ(bottom, 58) << x;
    }
}

TEST_F(WaveformViewTest, OwnsScrollsOverItselfOnceThereIsAVideo)
{
    QWidget window;
    auto *wave = new WaveformView(store.get(), &window);
    wave->setGeometry(0, 0, 500, 80);
    window.resize(500, 200);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(VerticalScrollRegionArbiter::contains(&window, QPoint(250, 40)));
    EXPECT_FALSE(VerticalScrollRegionArbiter::contains(&window, QPoint(250, 150)));

    QWheelEvent e(QPointF(250, 40), QPointF(250, 40), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(wave, &e);
    EXPECT_FALSE(e.isAccepted()); // no video: the scroll is not the strip's
    load(10);
    QApplication::sendEvent(wave, &e);
    EXPECT_TRUE(e.isAccepted()); // unzoomed, but swallowed
    EXPECT_DOUBLE_EQ(wave->zoomLevel(), 1);
}

TEST_F(WaveformViewTest, EachNewVideoOpensAtItsOwnInitialZoom)
{
    load(600);
    WaveformView wave(store.get());
    wave.resize(500, 80);
    wave.show();
    QApplication::processEvents();
    ASSERT_NEAR(wave.zoomLevel(), 36, 1e-9); // 30 × 600 / 500

    // A 10 s video fits the strip: it opens unzoomed, not at the 600 s zoom.
    loadReadyVideo(QStringLiteral("/videos/ten.mp4"), 10);
    EXPECT_DOUBLE_EQ(wave.zoomLevel(), 1);
    EXPECT_DOUBLE_EQ(wave.viewOffset(), 0);
    EXPECT_FALSE(store->waveformZoomed());

    // And a long one after it opens at its own zoom again.
    loadReadyVideo(QStringLiteral("/videos/long.mp4"), 300);
    EXPECT_NEAR(wave.zoomLevel(), 18, 1e-9);
    EXPECT_TRUE(store->waveformZoomed());
}

TEST_F(WaveformViewTest, GlobalStepsAndEdgePanWhileDragging)
{
    load(600);
    WaveformView wave(store.get());
    wave.resize(500, 80);
    wave.show();
    QApplication::processEvents();
    ASSERT_NEAR(wave.zoomLevel(), 36, 1e-9);
    wave.applyZoom(40.0 / 36, 250);
    store->requestGlobalZoom(VideoStore::GlobalZoomAction::stepIn, QStringLiteral("test"));
    EXPECT_DOUBLE_EQ(wave.zoomLevel(), 50);
    wave.resetZoom();
    wave.applyZoom(1.2, 250);
    store->requestGlobalZoom(VideoStore::GlobalZoomAction::stepOut, QStringLiteral("test"));
    EXPECT_DOUBLE_EQ(wave.zoomLevel(), 1);
    EXPECT_DOUBLE_EQ(wave.viewOffset(), 0);
    EXPECT_FALSE(store->waveformZoomed());

    // Zoomed in the middle of the video, a drag resting at the left end pans
    // toward the start and keeps scrubbing to the time under the pointer.
    wave.applyZoom(4, 250);
    const double start = wave.viewOffset();
    ASSERT_GT(start, 0);
    mouse(&wave, QEvent::MouseButtonPress, 0, Qt::LeftButton);
    EXPECT_TRUE(wave.isEdgePanning());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return wave.viewOffset() < start; }, 20000));
    EXPECT_NEAR(store->currentTime(), wave.viewOffset() * 600, 1e-6);
    mouse(&wave, QEvent::MouseMove, 250, Qt::LeftButton); // out of the zone: stops
    EXPECT_FALSE(wave.isEdgePanning());
    mouse(&wave, QEvent::MouseMove, 499, Qt::LeftButton);
    EXPECT_TRUE(wave.isEdgePanning());
    mouse(&wave, QEvent::MouseButtonRelease, 499, Qt::NoButton);
    EXPECT_FALSE(wave.isEdgePanning());
    EXPECT_EQ(wave.followGovernor().mode.kind, FollowGovernor::ModeKind::paused);
}

// The strip's shade and the playhead's cursor are put down from images made
// once (the strip is painted again over every picture of the video): whatever
// sizes the strip went through and wherever the playhead stands, the shade
// covers the whole strip, dark at the top and clear at the bottom, and the
// cursor's white line stands at the playhead.
TEST_F(WaveformViewTest, ShadeAndCursorFollowTheSizeAndThePlayhead)
{
    load(600);
    WaveformView wave(store.get());
    showFlatWholeVideo(wave);
    struct Case {
        QSize size;
        double progress;
    };
    for (const Case &c : {Case{{500, 80}, 150}, Case{{300, 60}, 150.4}, Case{{800, 80}, 451.1}, Case{{500, 80}, 37.7}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(c.size.width()).arg(c.size.height()).arg(c.progress).toStdString());
        wave.resize(c.size);
        wave.setProgress(c.progress);
        const QImage image = paint(wave, c.size.width(), c.size.height());
        const double cursor = c.size.width() * c.progress / 600;
        // Row 8: above the shape and below the cursor's cap.
        int whitest = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb top = image.pixel(x, 0);
            const QRgb bottom = image.pixel(x, c.size.height() - 1);
            if (std::abs(x - cursor) > 6) {
                EXPECT_NEAR(qAlpha(top), 164, 4) << "x " << x;
                EXPECT_LE(qAlpha(bottom), 6) << "x " << x;
            }
            if (whitest < 0 || qGray(image.pixel(x, 8)) > qGray(image.pixel(whitest, 8)))
                whitest = x;
        }
        EXPECT_GE(qGray(image.pixel(whitest, 8)), 150);
        EXPECT_NEAR(whitest, cursor, 1.0);
    }
}
