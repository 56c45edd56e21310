// The end of a clip: the player's position runs on past the last frame to the
// end of its longest stream (a 12 s, 25 fps clip's audio ends at 12.0107 s), and
// a seek onto the last frame or past it lands there too. The playhead stops on
// the last frame (11.96 s), and every key works from there.
#include "support/PlayerStoreFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr double lastFrame = 11.96;
constexpr double playerEnd = 12.010667;

class PlayheadEndTest : public ::testing::Test, public PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        makeVideoStore();
        loadReadyVideo(QStringLiteral("/videos/clip.mp4"), 12);
    }

    // The player has gone as far as it goes and says so, as mpv does.
    void playerReachesTheEnd()
    {
        player->completeAllSeeks();
        player->reportEnd();
        player->reportTime(playerEnd);
    }
};

} // namespace

TEST_F(PlayheadEndTest, PlayingToTheEndStopsThePlayheadOnTheLastFrame)
{
    store->togglePlay();
    player->reportTime(11.9);
    playerReachesTheEnd();

    EXPECT_FALSE(store->isPlaying());
    EXPECT_FALSE(player->playing);
    EXPECT_NEAR(store->currentTime(), lastFrame, 1e-9);
}

TEST_F(PlayheadEndTest, FromTheEndFrameStepsRewindTypedTimesAndSpaceWork)
{
    struct Case {
        const char *name;
        std::function<void()> act;
        double playhead;   // where the playhead stands afterwards
        double soughtTo;   // the player's last seek target
        bool playing = false;
    };
    const QList<Case> cases{
        {"frame back (z)", [&] { store->previousFrame(); }, 11.92, 11.92},
        {"rewind (j)", [&] { store->rewind(); }, lastFrame - 10, lastFrame - 10},
        {"frame forward (c)", [&] { store->nextFrame(); }, lastFrame, lastFrame},
        {"typed 11.95 s",
         [&] {
             store->seekTo(11.95);
             playerReachesTheEnd();
         },
         lastFrame, 11.95},
        {"Space plays again from the start", [&] { store->togglePlay(); }, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->seekTo(20); // held past the end
        playerReachesTheEnd();
        ASSERT_NEAR(store->currentTime(), lastFrame, 1e-9);

        c.act();

        EXPECT_NEAR(store->currentTime(), c.playhead, 1e-9);
        ASSERT_FALSE(player->seeks.isEmpty());
        EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(c.soughtTo));
        EXPECT_EQ(store->isPlaying(), c.playing);
        EXPECT_EQ(player->playing, c.playing);
        if (store->isPlaying())
            store->togglePlay();
    }
}

// The last frame is the last one that starts before the end. A file's length
// is often a whole number of milliseconds (an edit list in a movie's 1000
// ticks a second), a little short of the frames' own end or a little past
// it; a stream that runs on past the video (the sound) adds less than a frame.
TEST(PlayheadEndFrames, TheLastFrameIsTheLastThatStartsBeforeTheEnd)
{
    struct Case {
        const char *name;
        double length;
        double frameRate;
        int lastFrame;
    };
    const Case cases[] = {
        {"25 fps, the sound 10.7 ms longer", 12.010667, 25, 299},
        {"40 frames at 23.976, cut down to the millisecond", 1.668, 24000.0 / 1001, 39},
        {"40 frames at 23.976, rounded up to the millisecond", 1.669, 24000.0 / 1001, 39},
        {"40 frames at 23.976 exactly", 40 * 1001.0 / 24000, 24000.0 / 1001, 39},
        {"90 frames at 59.94, cut down to the millisecond", 1.501, 60000.0 / 1001, 89},
        {"3 frames at 25, the sound 21 ms longer", 0.141, 25, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        struct Opened : PlayerStoreFixture {
            using PlayerStoreFixture::loadReadyVideo;
            using PlayerStoreFixture::makeVideoStore;
            using PlayerStoreFixture::store;
        } opened;
        opened.makeVideoStore();
        opened.loadReadyVideo(QStringLiteral("/videos/cut.mp4"), c.length, 1920, 1080, c.frameRate);
        EXPECT_NEAR(opened.store->lastFrameTime(), c.lastFrame / c.frameRate, 1e-9);
        opened.store->seekTo(c.length);
        EXPECT_NEAR(opened.store->currentTime(), c.lastFrame / c.frameRate, 1e-9);
    }
}
