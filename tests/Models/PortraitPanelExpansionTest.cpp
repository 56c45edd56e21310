// The portrait side panel keeps at least one shown section open.
#include "Models/PortraitPanelExpansion.h"

#include <gtest/gtest.h>

namespace {
struct Flags {
    bool subtitles;
    bool poi;
    bool segments;
    friend bool operator==(const Flags &, const Flags &) = default;
};

Flags flagsOf(const PortraitPanelExpansion &e)
{
    return {e.subtitlesExpanded(), e.poiExpanded(), e.segmentsExpanded()};
}
} // namespace

TEST(PortraitPanelExpansion, FoldingNeverLeavesEveryShownSectionClosed)
{
    PortraitPanelExpansion e;
    EXPECT_EQ(flagsOf(e), (Flags{true, true, true}));

    // Segments fold while subtitles are open.
    EXPECT_TRUE(e.setSegmentsExpanded(false, true, true));
    EXPECT_TRUE(e.setPoiExpanded(false, true, true));
    EXPECT_EQ(flagsOf(e), (Flags{true, false, false}));
    // Folding the last open one reopens the segment section.
    EXPECT_TRUE(e.setSubtitlesExpanded(false, true, true));
    EXPECT_EQ(flagsOf(e), (Flags{false, false, true}));
    // The segment section is the only open one: it refuses to fold.
    EXPECT_FALSE(e.setSegmentsExpanded(false, true, true));
    EXPECT_TRUE(e.segmentsExpanded());
    // Same value: nothing changes.
    EXPECT_FALSE(e.setSubtitlesExpanded(false, true, true));
}

TEST(PortraitPanelExpansion, ASectionThatGoesAwayReopensSegmentsWhenNothingShownIsOpen)
{
    PortraitPanelExpansion e;
    e.setSubtitlesExpanded(false, true, true);
    e.setSegmentsExpanded(false, true, true); // only the points of interest stay open
    EXPECT_EQ(flagsOf(e), (Flags{false, true, false}));
    // The subtitles disappear: the points of interest are still open.
    EXPECT_FALSE(e.normalize(false, true));
    // The last point of interest is removed.
    EXPECT_TRUE(e.normalize(false, false));
    EXPECT_EQ(flagsOf(e), (Flags{false, true, true}));
    // Hidden sections keep their flags for when they return.
    EXPECT_FALSE(e.normalize(true, true));
    EXPECT_EQ(flagsOf(e), (Flags{false, true, true}));
}
