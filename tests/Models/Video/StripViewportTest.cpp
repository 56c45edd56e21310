#include "Models/Video/StripViewport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

using namespace std::chrono_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const MonotonicClock::Instant t0{};

StripViewport timelineStrip() { return StripViewport({20, 1.1, EdgePanProfile::timeline()}); }
StripViewport waveformStrip() { return StripViewport({50, 1.15, EdgePanProfile::waveform()}); }

StripViewport::WheelInput wheelAt(double zoomDelta, double panDelta, bool precise, bool ctrl, double x = 250,
                                  double width = 500)
{
    StripViewport::WheelInput in;
    in.zoomDelta = zoomDelta;
    in.panDelta = panDelta;
    in.precise = precise;
    in.zoomModifier = ctrl;
    in.pointerX = x;
    in.width = width;
    return in;
}

} // namespace

TEST(StripViewport, SetReportsWhatChanged)
{
    StripViewport s = timelineStrip();
    auto c = s.set(4, 0.25);
    EXPECT_TRUE(c.zoom && c.offset && c.zoomedStateFlipped());
    c = s.set(4, 0.3);
    EXPECT_TRUE(!c.zoom && c.offset && !c.zoomedStateFlipped());
    EXPECT_FALSE(s.set(4, 0.3));
    EXPECT_FALSE(s.set(kNaN, 0)); // refused
    EXPECT_FALSE(s.set(2, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(s.zoom(), 4);
    c = s.set(1, 0);
    EXPECT_TRUE(c.zoomedStateFlipped() && c.wasZoomed && !c.isZoomed);
}

TEST(StripViewport, WheelZoomsAroundThePointerAndPansAZoomedWindow)
{
    struct Case {
        const char *name;
        double zoom, offset;
        StripViewport::WheelInput in;
        bool changed;
        double wantZoom, wantOffset;
    };
    const Case cases[] = {
        // Ctrl + wheel: the time under the pointer (the middle) stays put.
        {"ctrl up", 1, 0, wheelAt(15, 15, false, true), true, 1.1, 0.5 - 0.5 / 1.1},
        {"ctrl down at zoom 1", 1, 0, wheelAt(-15, -15, false, true), false, 1, 0},
        {"ctrl down", 2, 0.25, wheelAt(-15, -15, false, true), true, 2 / 1.1, 0.5 - 0.5 / (2 / 1.1)},
        {"ctrl without vertical delta", 2, 0.25, wheelAt(0, 15, false, true), false, 2, 0.25},
        // Plain scrolling: nothing unzoomed; a notch a tenth of the window against the wheel.
        {"unzoomed", 1, 0, wheelAt(15, 15, false, false), false, 1, 0},
        {"notch up", 4, 0.5, wheelAt(15, 15, false, false), true, 4, 0.5 - 0.1 / 4},
        {"notch down", 4, 0.5, wheelAt(-15, -15, false, false), true, 4, 0.5 + 0.1 / 4},
        // 50 trackpad points in 500 at zoom 4: a tenth of the window, a fortieth of the axis.
        {"trackpad", 4, 0.5, wheelAt(0, 50, true, false), true, 4, 0.5 - 0.025},
        {"no dominant axis", 4, 0.5, wheelAt(15, 0, false, false), false, 4, 0.5},
        {"clamped at the start", 4, 0, wheelAt(15, 15, false, false), false, 4, 0},
        {"no width", 4, 0.5, wheelAt(15, 15, false, false, 0, 0), false, 4, 0.5},
    };
    for (const Case &c : cases) {
        StripViewport s = timelineStrip();
        s.set(c.zoom, c.offset);
        s.notePlaybackStateChanged(true, t0);
        const bool changed = bool(s.wheel(c.in, t0));
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_NEAR(s.zoom(), c.wantZoom, 1e-12) << c.name;
        EXPECT_NEAR(s.offset(), c.wantOffset, 1e-12) << c.name;
        // Only a real change holds following off for 2 s.
        EXPECT_EQ(s.governor().mode.kind == FollowGovernor::ModeKind::manual, changed) << c.name;
        if (changed) {
            EXPECT_EQ(s.governor().mode.deadline, t0 + 2s) << c.name;
        }
    }
    // The strip's own wheel factor and maximum.
    StripViewport w = waveformStrip();
    w.set(49, 0);
    w.wheel(wheelAt(15, 15, false, true, 0), t0);
    EXPECT_EQ(w.zoom(), 50);
    w.set(1, 0);
    w.wheel(wheelAt(15, 15, false, true, 0), t0);
    EXPECT_NEAR(w.zoom(), 1.15, 1e-12);
}

TEST(StripViewport, FollowKeepsOrRecentres)
{
    StripViewport s = timelineStrip();
    EXPECT_FALSE(s.follow(0.9, t0).change); // unzoomed: never moves
    s.set(4, 0.3);
    s.notePlaybackStateChanged(true, t0); // playing, a centre pending
    auto move = s.follow(0.7, t0);       // outside the window 0.3…0.55: re-centre
    EXPECT_TRUE(move.change && move.recenter);
    EXPECT_NEAR(s.offset(), 0.7 - 0.125, 1e-12);
    EXPECT_FALSE(s.follow(0.75, t0).change); // inside, before 85 %
    move = s.follow(0.8, t0);                // at 90 % of the window: slide to hold it at 85 %
    EXPECT_TRUE(move.change && !move.recenter);
    EXPECT_NEAR(s.offset(), 0.8 - 0.85 / 4, 1e-12);
    s.governor().noteDragBegan();
    EXPECT_FALSE(s.follow(0.1, t0).change); // scrubbing: the window stays
}

TEST(StripViewport, EdgePanSteps)
{
    StripViewport s = waveformStrip();
    EXPECT_FALSE(s.reachesEdge(0, 500)); // unzoomed
    s.set(2, 0.25);
    EXPECT_TRUE(s.reachesEdge(0, 500));
    EXPECT_FALSE(s.reachesEdge(250, 500));
    EXPECT_FALSE(s.reachesEdge(0, 0));
    // Zoom 2, depth 0.5, a late 0.1 s tick capped at 0.05: 0.05 / 3.2653 × 0.25 of a window.
    const double fraction = 0.05 / (3 + 13.0 / 49) * 0.25;
    EXPECT_TRUE(s.edgePanStep(486, 500, 0.1));
    EXPECT_NEAR(s.offset(), 0.25 + fraction / 2, 1e-12);
    EXPECT_TRUE(s.edgePanStep(14, 500, 0.1)); // left half: toward the start
    EXPECT_NEAR(s.offset(), 0.25, 1e-12);
    EXPECT_FALSE(s.edgePanStep(250, 500, 0.1)); // outside the zones
    EXPECT_FALSE(s.edgePanStep(0, 500, 0));     // no time went by
    s.set(2, 0.5);
    EXPECT_FALSE(s.edgePanStep(500, 500, 0.05)); // already at the end
}

TEST(StripViewport, InitialZoomRunsOnceAfterEachNewVideoHasLoaded)
{
    const auto tenthOfWidth = +[](double duration, double width) -> std::optional<double> {
        const double z = duration / (width * 0.1);
        return z > 1 ? std::optional<double>(std::min(z, 20.0)) : std::nullopt;
    };
    StripViewport s = timelineStrip();
    // A strip made while a video is loading waits for it; one made after simply zooms.
    EXPECT_FALSE(s.applyInitialZoom(true, 600, 600, tenthOfWidth));
    EXPECT_FALSE(s.applyInitialZoom(false, 600, 0, tenthOfWidth)); // no width yet
    EXPECT_TRUE(s.applyInitialZoom(false, 600, 600, tenthOfWidth));
    EXPECT_EQ(s.zoom(), 10);
    EXPECT_FALSE(s.isInitialZoomPending());
    s.set(4, 0.5);
    EXPECT_FALSE(s.applyInitialZoom(false, 600, 600, tenthOfWidth)); // once per video

    // A new video: back to 1 at once; the old duration that the store still
    // reports before the load begins, and during it, changes nothing.
    const auto reset = s.startNewVideo();
    EXPECT_TRUE(reset.zoom && reset.offset && reset.zoomedStateFlipped());
    EXPECT_FALSE(s.applyInitialZoom(false, 600, 600, tenthOfWidth));
    s.noteLoadingChanged(true);
    EXPECT_FALSE(s.applyInitialZoom(true, 600, 600, tenthOfWidth));
    s.noteLoadingChanged(false);
    EXPECT_FALSE(s.applyInitialZoom(false, 5, 600, tenthOfWidth)); // runs, and stays at 1
    EXPECT_EQ(s.zoom(), 1);
    EXPECT_FALSE(s.isInitialZoomPending());

    // A load that ends without a duration keeps the zoom waiting for one.
    s.startNewVideo();
    s.noteLoadingChanged(true);
    s.noteLoadingChanged(false);
    for (double bad : {0.0, -1.0, kNaN, std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(s.applyInitialZoom(false, bad, 600, tenthOfWidth)) << bad;
    EXPECT_TRUE(s.isInitialZoomPending());
    EXPECT_TRUE(s.applyInitialZoom(false, 300, 600, tenthOfWidth));
    EXPECT_EQ(s.zoom(), 5);
    EXPECT_EQ(s.offset(), 0);
}
