/*
 * Checks the geometry of a drawn waveform: outline points, played part, cursor, region bars, zoom
 * badge and zoom steps. The functions take a Viewport of duration, zoom, offset, width and height,
 * and map a time to x as (time/duration - offset) * zoom * width. Input that leaves nothing to
 * draw gives an empty outline or nullopt.
 */
#include "Models/WaveformGeometry.h"

#include <gtest/gtest.h>

using namespace WaveformGeometry;

TEST(WaveformGeometry, EnvelopeOutline)
{
    // 1000 buckets over 100 s, 500 pt, zoom 1: first point x 0.25, last 499.75.
    QList<float> peaks(1000, 0.5f);
    const Viewport v{100, 1, 0, 500, 80};
    const auto path = envelope(peaks, v, identityCurve);
    // Indexes 2 to 1001 hold the upper edge, 1004 to 2003 the lower one; the other four points
    // lead in and out at the two ends.
    ASSERT_EQ(path.size(), 1000 * 2 + 4);
    EXPECT_EQ(path[0], QPointF(0, 40));
    EXPECT_NEAR(path[1].x(), 0.25, 1e-9);
    EXPECT_NEAR(path[2].x(), 0.25, 1e-9);
    // A peak of 0.5 reaches 0.5 * 40 * 0.92 = 18.4 pt from the centre line, so y is 21.6 above and
    // 58.4 below.
    EXPECT_NEAR(path[2].y(), 40 - 0.5 * 40 * 0.92, 1e-9);
    EXPECT_NEAR(path[1001].x(), 499.75, 1e-9);
    EXPECT_EQ(path[1003], QPointF(500, 40));
    EXPECT_NEAR(path.back().y(), 40 + 0.5 * 40 * 0.92, 1e-9);

    // Zoomed: only the visible buckets (and the edge ones) become points.
    const auto zoomedPath = envelope(peaks, {100, 10, 0.5, 500, 80}, identityCurve);
    EXPECT_EQ(zoomedPath.size(), (600 - 500 + 1) * 2 + 4 - 1); // last x beyond width: no closing point

    EXPECT_TRUE(envelope({}, v, identityCurve).isEmpty());
    EXPECT_TRUE(envelope(peaks, {100, 1, 0, 0, 80}, identityCurve).isEmpty());
    EXPECT_TRUE(envelope(peaks, {0, 1, 0, 500, 80}, identityCurve).isEmpty());
    EXPECT_NEAR(rmsCurve(0.0625f), 0.125, 1e-6);
    EXPECT_TRUE(drawsRms(peaks, peaks));
    // RMS is drawn only with as many values as there are peaks.
    EXPECT_FALSE(drawsRms(peaks, QList<float>(999, 0.1f)));
    EXPECT_FALSE(drawsRms(peaks, {}));
}

TEST(WaveformGeometry, PlayedCursorBarsBadge)
{
    EXPECT_EQ(playedWidth(0.1, 0.2, 4, 500), 0);
    EXPECT_EQ(playedWidth(0.5, 0.2, 4, 500), 500);
    // (0.3 - 0.2) * 4 * 500 = 200; the two calls above clamp to 0 and to the full width.
    EXPECT_NEAR(playedWidth(0.3, 0.2, 4, 500), 200, 1e-9);

    const Viewport v{100, 4, 0.25, 500, 80};
    EXPECT_NEAR(*cursorX(25, v), 0, 1e-12);           // at the left edge
    EXPECT_EQ(cursorX(24.9, v), std::nullopt);        // one bucket before
    EXPECT_NEAR(*cursorX(50, v), 500, 1e-12);
    EXPECT_EQ(cursorX(10, {0, 1, 0, 500, 80}), std::nullopt);

    // A 0.01 s span at zoom 1 in 500 pt over 600 s is 1 pt wide.
    auto bars = regionBars({{10, 10.01}}, {600, 1, 0, 500, 80});
    ASSERT_EQ(bars.size(), 1);
    EXPECT_NEAR(bars[0].width(), 1, 1e-12);
    EXPECT_EQ(bars[0].height(), 4);
    // Ending before the window: skipped; crossing the edge: cut.
    bars = regionBars({{0, 100}, {140, 200}, {700, 800}}, {600, 4, 0.25, 500, 80});
    ASSERT_EQ(bars.size(), 1);
    EXPECT_NEAR(bars[0].x(), 0, 1e-12);
    // The window covers 150 to 300 s, so the bar keeps 150 to 200 s, about 166.7 pt.
    EXPECT_NEAR(bars[0].width(), (200.0 / 600 - 0.25) * 4 * 500, 1e-9);

    EXPECT_EQ(zoomBadgeText(1.01), QString());
    EXPECT_EQ(zoomBadgeText(1.02), QStringLiteral("1.0x"));
    EXPECT_EQ(zoomBadgeText(2.5), QStringLiteral("2.5x"));
    EXPECT_EQ(zoomBadgeText(50), QStringLiteral("50.0x"));
}

TEST(WaveformGeometry, ZoomRules)
{
    // These values fit 30 pt per second: 600 * 30 / 500 = 36. For 3000 s that would be 180, capped
    // at 50; for 10 s it is below 1, so there is no initial zoom.
    EXPECT_NEAR(*initialZoom(600, 500), 36, 1e-9);
    EXPECT_EQ(initialZoom(10, 500), std::nullopt);
    EXPECT_NEAR(*initialZoom(3000, 500), 50, 1e-12);
    EXPECT_EQ(initialZoom(600, 0), std::nullopt);

    auto s = steppedZoom(40, 1.5, 0.5, 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, 50);
    // 40 * 1.5 is capped at 50, and the window is centred on 0.5: 0.5 - 0.5/50 = 0.49.
    EXPECT_NEAR(s->second, 0.49, 1e-12);
    s = steppedZoom(1.2, 1 / 1.5, 0.5, 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, 1);
    EXPECT_EQ(s->second, 0);
    EXPECT_EQ(steppedZoom(50, 1.5, 0.5, 100), std::nullopt);
    EXPECT_EQ(steppedZoom(2, 1.5, 0.5, 0), std::nullopt);

    EXPECT_NEAR(*timeAtX(250, {100, 2, 0.25, 500, 80}, 1.5), 25 + 25 + 1.5, 1e-12);
    EXPECT_EQ(timeAtX(250, {0, 2, 0.25, 500, 80}, 0), std::nullopt);
}

TEST(WaveformGeometry, DisplayEnvelopeKeepsOnePointPerColumn)
{
    QList<float> peaks(20000, 0.1f);
    peaks[10000] = 1.0f; // one loud bucket survives the reduction
    const Viewport v{600, 1, 0, 1920, 80};
    const auto path = displayEnvelope(peaks, v, identityCurve);
    EXPECT_LE(path.size(), 1921 * 2 + 4);
    // y grows downwards, so the loudest point has the smallest y; the search starts at the centre
    // line.
    double top = 40;
    for (const QPointF &p : path)
        top = std::min(top, p.y());
    EXPECT_NEAR(top, 40 - 40 * 0.92, 1e-9);
    EXPECT_EQ(path.front(), QPointF(0, 40));
    // Few buckets: identical to the full outline.
    const QList<float> few(100, 0.5f);
    EXPECT_EQ(displayEnvelope(few, v, identityCurve), envelope(few, v, identityCurve));
}
