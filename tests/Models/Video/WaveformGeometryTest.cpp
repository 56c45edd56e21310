#include "Models/Video/WaveformGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace WaveformGeometry;

TEST(WaveformGeometry, EnvelopeOutline)
{
    // 1000 buckets over 100 s, 500 pt, zoom 1: first point x 0.25, last 499.75.
    QList<float> peaks(1000, 0.5f);
    const Viewport v{100, 1, 0, 500, 80};
    const auto path = envelope(peaks, v, identityCurve);
    ASSERT_EQ(path.size(), 1000 * 2 + 4);
    EXPECT_EQ(path[0], QPointF(0, 40));
    EXPECT_NEAR(path[1].x(), 0.25, 1e-9);
    EXPECT_NEAR(path[2].x(), 0.25, 1e-9);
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
    EXPECT_FALSE(drawsRms(peaks, QList<float>(999, 0.1f)));
    EXPECT_FALSE(drawsRms(peaks, {}));
}

TEST(WaveformGeometry, PlayedCursorBarsBadge)
{
    EXPECT_EQ(playedWidth(0.1, 0.2, 4, 500), 0);
    EXPECT_EQ(playedWidth(0.5, 0.2, 4, 500), 500);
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
    EXPECT_NEAR(bars[0].width(), (200.0 / 600 - 0.25) * 4 * 500, 1e-9);

    EXPECT_EQ(zoomBadgeText(1.01), QString());
    EXPECT_EQ(zoomBadgeText(1.02), QStringLiteral("1.0x"));
    EXPECT_EQ(zoomBadgeText(2.5), QStringLiteral("2.5x"));
    EXPECT_EQ(zoomBadgeText(50), QStringLiteral("50.0x"));
}

TEST(WaveformGeometry, ZoomRules)
{
    EXPECT_NEAR(*initialZoom(600, 500), 36, 1e-9);
    EXPECT_EQ(initialZoom(10, 500), std::nullopt);
    EXPECT_NEAR(*initialZoom(3000, 500), 50, 1e-12);
    EXPECT_EQ(initialZoom(600, 0), std::nullopt);

    auto s = steppedZoom(40, 1.5, 0.5, 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, 50);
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

TEST(WaveformGeometry, ColumnAmplitudesSampleTheOutlinePerColumn)
{
    const double full = 40 * 0.92; // half of an 80 pt strip, 92 % of it
    std::vector<float> columns;

    // Dense: 20,000 buckets in 1920 columns; one loud bucket survives in its column.
    QList<float> peaks(20000, 0.1f);
    peaks[10000] = 1.0f; // centre at x 960.0016
    columnAmplitudes(peaks, {600, 1, 0, 1920, 80}, identityCurve, 1920, columns);
    ASSERT_EQ(columns.size(), 1920u);
    EXPECT_NEAR(columns[960], full, 1e-4);
    EXPECT_NEAR(columns[959], 0.1 * full, 1e-4);
    EXPECT_NEAR(columns[0], 0.1 * full, 1e-4);
    EXPECT_NEAR(columns[1919], 0.1 * full, 1e-4);

    // Sparse: 100 buckets over 500 pt, centres every 5 pt from x 2.5; between
    // them the outline is a straight line, before the first centre nothing.
    QList<float> alternating(100);
    for (int i = 0; i < 100; ++i)
        alternating[i] = i % 2 ? 1.0f : 0.0f;
    columnAmplitudes(alternating, {100, 1, 0, 500, 80}, identityCurve, 500, columns);
    EXPECT_EQ(columns[0], 0.0f);                        // centre 0.5, left of the first bucket
    EXPECT_NEAR(columns[5], 0.6 * full, 1e-4);          // centre 5.5 between 2.5 (0) and 7.5 (1)
    EXPECT_NEAR(columns[7], full, 1e-4);                // holds the loud bucket at 7.5
    EXPECT_NEAR(columns[495], 0.6 * full, 1e-4);        // centre 495.5 between 492.5 (0) and 497.5 (1)
    EXPECT_EQ(columns[499], 0.0f);                      // right of the last centre
    // Two loud buckets 50 pt apart: a flat top between their centres.
    columnAmplitudes({1.0f, 1.0f}, {2, 1, 0, 100, 80}, identityCurve, 100, columns);
    EXPECT_NEAR(columns[50], full, 1e-4);
    EXPECT_EQ(columns[24], 0.0f);
    // Twice the columns (a 2x screen): same outline, in half-point columns.
    columnAmplitudes(alternating, {100, 1, 0, 500, 80}, identityCurve, 1000, columns);
    ASSERT_EQ(columns.size(), 1000u);
    EXPECT_NEAR(columns[11], (5.75 - 2.5) / 5 * full, 1e-4); // centre 5.75 pt

    // Zoomed: only the visible window; values outside 0…1 clamp, NaN is silence.
    QList<float> odd{0.5f, std::numeric_limits<float>::quiet_NaN(), 7.0f, -1.0f};
    columnAmplitudes(odd, {4, 1, 0, 4, 80}, identityCurve, 4, columns);
    EXPECT_NEAR(columns[0], 0.5 * full, 1e-4);
    EXPECT_EQ(columns[1], 0.0f);
    EXPECT_NEAR(columns[2], full, 1e-4);
    EXPECT_EQ(columns[3], 0.0f);
    // Window 50…75 s over 400 pt: the first visible centre (50.5 s) is at x 8.
    columnAmplitudes(QList<float>(100, 1.0f), {100, 4, 0.5, 400, 80}, identityCurve, 400, columns);
    EXPECT_EQ(columns[7], 0.0f);
    EXPECT_NEAR(columns[8], full, 1e-4);
    EXPECT_NEAR(columns[399], full, 1e-4);

    // Nothing to draw: zeros, sized to the columns.
    columnAmplitudes({}, {100, 1, 0, 500, 80}, identityCurve, 10, columns);
    EXPECT_EQ(columns, std::vector<float>(10, 0.0f));
    columnAmplitudes(peaks, {0, 1, 0, 500, 80}, identityCurve, 10, columns);
    EXPECT_EQ(columns, std::vector<float>(10, 0.0f));
    columnAmplitudes(peaks, {600, 1, 0, 500, 80}, identityCurve, 0, columns);
    EXPECT_TRUE(columns.empty());

    // The RMS curve is v^0.75.
    for (float v : {0.0f, 0.0625f, 0.3f, 0.81f, 1.0f})
        EXPECT_NEAR(rmsCurve(v), std::pow(v, 0.75f), 1e-6) << v;
}
