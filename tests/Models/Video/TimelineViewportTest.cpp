/*
 * Checks zoom and pan arithmetic with tables of calls and wanted numbers. An offset is the start
 * of the visible window as a fraction of the whole, and the window spans 1/zoom, so offsets run
 * from 0 to 1 - 1/zoom. EdgePanProfile turns a pointer position into a depth, then depth, elapsed
 * time and zoom into a fraction of the window. TimelineViewport::panned divides that fraction by
 * the zoom to move the offset.
 */
#include "Models/Video/EdgePanProfile.h"
#include "Models/Video/TimelineViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(TimelineViewport, ClampsAndWindows)
{
    struct Case { const char *name; double got; double want; };
    // Bad input must give a usable number, not spread: a NaN pan fraction still clamps offset 0.9
    // to 0.75 at zoom 4. An anchor ratio of 1.5 counts as 1, so 0.25 + 1/4 = 0.5. At zoom
    // 1.0000000005 the offset range would be about 5e-10, far above the 1e-12 tolerance, so that
    // row passes only if such a zoom counts as 1.
    const Case cases[] = {
        {"clampOffset -0.2 z4", TimelineViewport::clampOffset(-0.2, 4), 0},
        {"clampOffset 0.9 z4", TimelineViewport::clampOffset(0.9, 4), 0.75},
        {"clampOffset NaN", TimelineViewport::clampOffset(kNaN, 4), 0},
        {"maxOffset 0.5", TimelineViewport::maxOffset(0.5), 0},
        {"maxOffset kInf", TimelineViewport::maxOffset(kInf), 0},
        {"anchor ratio 1.5", TimelineViewport::anchor(0.25, 4, 1.5), 0.5},
        {"anchor NaN ratio", TimelineViewport::anchor(0.25, 4, kNaN), 0.25},
        {"panned near 1", TimelineViewport::panned(0.3, 1.0000000005, 0.5), 0},
        {"panned clamps end", TimelineViewport::panned(0.7, 4, 0.5), 0.75},
        {"panned NaN fraction", TimelineViewport::panned(0.9, 4, kNaN), 0.75},
        {"keeping", TimelineViewport::keeping(0.5, 0.85, 2), 0.075},
        {"keeping NaN", TimelineViewport::keeping(kNaN, 0.85, 2), 0},
        {"centered clamps start", TimelineViewport::centered(0.6, 4, 0.1), 0},
        {"centered", TimelineViewport::centered(0, 4, 0.5), 0.375},
        {"visibleDuration", TimelineViewport::visibleDuration(600, 10), 60},
        {"visibleDuration zero", TimelineViewport::visibleDuration(0, 10), 0},
        {"visibleDuration NaN zoom", TimelineViewport::visibleDuration(600, kNaN), 0},
        {"visibleStart", TimelineViewport::visibleStart(600, 0.25), 150},
        {"visibleStart kInf", TimelineViewport::visibleStart(kInf, 0.25), 0},
        {"visibleFraction", TimelineViewport::visibleFraction(4), 0.25},
        {"visibleFraction NaN", TimelineViewport::visibleFraction(kNaN), 1},
        {"playheadInView", TimelineViewport::playheadInView(0.52, 0.3, 4), 0.88},
        {"playheadInView NaN", TimelineViewport::playheadInView(kNaN, 0.3, 4), 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.got, c.want, 1e-12) << c.name;
}

TEST(TimelineViewport, ZoomedKeepsThePointerTime)
{
    struct Case { const char *name; double zoom, offset, factor, ratio, maxZoom; bool changed; double wantZoom, wantOffset; };
    // The time under the pointer, offset + ratio/zoom, stays put unless the new offset has to
    // clamp. Zooming out at the right edge from 4 to 2 holds 0.5 + 1/4 = 0.75, giving 0.75 - 1/2 =
    // 0.25; from offset 0.1 the result would be -0.15, so it becomes 0.
    const Case cases[] = {
        {"in at centre", 1, 0, 2, 0.5, 20, true, 2, 0.25},
        {"in at left", 1, 0, 2, 0, 20, true, 2, 0},
        {"factor 0", 2, 0.1, 0, 0.5, 20, false, 2, 0.1},
        {"factor negative", 2, 0.1, -1, 0.5, 20, false, 2, 0.1},
        {"factor infinite", 2, 0.1, kInf, 0.5, 20, false, 2, 0.1},
        {"already max", 20, 0.2, 1.5, 0.5, 20, false, 20, 0.2},
        {"out from 1", 1, 0, 0.5, 0.5, 20, false, 1, 0},
        {"out to 1", 4, 0.5, 0.1, 0.5, 20, true, 1, 0},
        {"NaN zoom", kNaN, 0, 2, 0.5, 20, false, kNaN, 0},
        {"out at right edge", 4, 0.5, 0.5, 1, 20, true, 2, 0.25},
        {"out at right edge clamps start", 4, 0.1, 0.5, 1, 20, true, 2, 0},
        {"waveform max", 2, 0, 50 / 2.0, 0.25, 50, true, 50, 0.125 - 0.25 / 50},
    };
    for (const Case &c : cases) {
        // zoomed writes its results into these two, so they are copies; on a false return they
        // must still hold the row's input.
        double z = c.zoom, o = c.offset;
        EXPECT_EQ(TimelineViewport::zoomed(z, o, c.factor, c.ratio, c.maxZoom), c.changed) << c.name;
        // NaN never compares as near to NaN, so the NaN row checks just the return value and the
        // offset.
        if (std::isfinite(c.wantZoom)) {
            EXPECT_NEAR(z, c.wantZoom, 1e-12) << c.name;
        }
        EXPECT_NEAR(o, c.wantOffset, 1e-12) << c.name;
    }
}

TEST(EdgePanProfile, DepthRateAndFraction)
{
    const EdgePanProfile timeline = EdgePanProfile::timeline();
    const EdgePanProfile waveform = EdgePanProfile::waveform();
    struct Case { const char *name; double got; double want; };
    // The depth rows fit an edge zone of 8 % of the width, capped at 28 pt: 14 pt into 500 gives 1
    // - 14/28 = 0.5. Seconds per viewport grow linearly with zoom up to the profile's maximum, as
    // in 2.5 + 9.5 * 9/19 = 7 for the timeline at zoom 10.
    const Case cases[] = {
        {"depth 14 of 500", timeline.depth(14, 500), 0.5},
        {"depth -10", timeline.depth(-10, 500), 1},
        {"depth middle", timeline.depth(250, 500), 0},
        {"depth zero width", timeline.depth(5, 0), 0},
        {"depth NaN x", timeline.depth(kNaN, 500), 0},
        {"zone 100pt is 8", timeline.depth(4, 100), 0.5},
        {"zone 1000pt is 28", timeline.depth(986, 1000), 0.5},
        {"zone 200pt is 16", timeline.depth(8, 200), 0.5},
        {"right past end", timeline.depth(600, 500), 1},
        {"timeline s/vp z1", timeline.secondsPerViewport(1), 2.5},
        {"timeline s/vp z10", timeline.secondsPerViewport(10), 7},
        {"timeline s/vp z20", timeline.secondsPerViewport(20), 12},
        {"timeline s/vp z40", timeline.secondsPerViewport(40), 12},
        {"timeline s/vp NaN", timeline.secondsPerViewport(kNaN), 2.5},
        {"waveform s/vp z1", waveform.secondsPerViewport(1), 3},
        {"waveform s/vp z2", waveform.secondsPerViewport(2), 3 + 13.0 / 49},
        {"waveform s/vp z50", waveform.secondsPerViewport(50), 16},
        {"example fraction", waveform.visibleFraction(0.5, 0.1, 2), 0.05 / (3 + 13.0 / 49) * 0.25},
        {"dt capped", timeline.visibleFraction(1, 0.2, 4), timeline.visibleFraction(1, 0.05, 4)},
        {"depth above 1", timeline.visibleFraction(3, 0.05, 4), timeline.visibleFraction(1, 0.05, 4)},
        {"depth 0", timeline.visibleFraction(0, 0.05, 4), 0},
        {"dt NaN", timeline.visibleFraction(1, kNaN, 4), 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.got, c.want, 1e-12) << c.name;

    EdgePanProfile weak = timeline;
    // An exponent below 1 acts as 1: the wanted factor is 0.5, where a square root would give
    // about 0.707.
    weak.depthExponent = 0.5;
    EXPECT_NEAR(weak.visibleFraction(0.5, 0.05, 1), 0.05 / 2.5 * 0.5, 1e-12);
    // The worked example: panned moves the offset by half the window fraction at zoom 2.
    const double f = waveform.visibleFraction(0.5, 0.1, 2);
    // The 0.1 s step is cut to 0.05 s and the depth is squared: 0.05 * 0.25 / (160/49) =
    // 0.003828125.
    EXPECT_NEAR(f, 0.003828125, 1e-9);
    EXPECT_NEAR(TimelineViewport::panned(0.2, 2, f) - 0.2, 0.0019140625, 1e-9);
    // Full depth at zoom 2 pans one window in 3 s; at zoom 20 in 12 s; half depth a quarter as fast.
    EXPECT_NEAR(1 / (timeline.visibleFraction(1, 0.05, 2) / 0.05), 3.0, 1e-9);
    EXPECT_NEAR(1 / (timeline.visibleFraction(1, 0.05, 20) / 0.05), 12.0, 1e-9);
    EXPECT_NEAR(timeline.visibleFraction(0.5, 0.05, 2), timeline.visibleFraction(1, 0.05, 2) / 4, 1e-12);
}
