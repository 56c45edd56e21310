// The next-frame key through the player store: from the frame shown the player
// steps on by itself; presses that come meanwhile follow it; everything else
// is an exact seek.

#include "Stores/Video/VideoStore.h"

#include "support/AsyncTest.h"
#include "support/VideoStoreTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

class VideoFrameStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto backend = std::make_unique<FakePlayerBackend>();
        player = backend.get();
        player->takesFrameSteps = true;
        VideoStore::Options options;
        options.scrubTimer = std::make_unique<ManualDelayTimer>();
        store = std::make_unique<VideoStore>(probes.probe(), std::move(backend), std::move(options));
        // A 10 s, 25 fps video, the player standing on its first frame.
        const QString video = dir.filePath(QStringLiteral("v.mp4"));
        probes.set(video, {ScriptedProbe::info(video, 10, 1920, 1080, 25)});
        AsyncTest::run(store->loadVideo(video));
        ASSERT_FALSE(store->isLoading());
        player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 10);
        player->seeks.clear();
    }

    QTemporaryDir dir;
    ScriptedProbe probes;
    FakePlayerBackend *player = nullptr;
    std::unique_ptr<VideoStore> store;
};

TEST_F(VideoFrameStepTest, FromTheFrameShownThePlayerStepsWithoutSeeking)
{
    const qint64 sequence = store->seekSequence();
    store->nextFrame();
    EXPECT_TRUE(player->seeks.isEmpty());
    ASSERT_EQ(player->frameSteps.size(), 1);
    // The playhead moves at once, and counts as a jump for the views.
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.04);
    EXPECT_EQ(store->seekSequence(), sequence + 1);
    // A report of the frame being left does not pull the playhead back.
    player->reportTime(0);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.04);

    // Once the step is done the player's own position is the playhead again.
    player->completeNextFrameStep(true, 0.05);
    player->reportTime(0.05);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.05);
    store->nextFrame();
    EXPECT_EQ(player->frameSteps.size(), 2);
    EXPECT_TRUE(player->seeks.isEmpty());
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.09);
}

// Each press is one frame however quickly they come: a few wait for the step
// on its way and follow it one by one; a longer run (a held key) goes to its
// end with one exact seek.
TEST_F(VideoFrameStepTest, QuickPressesFollowTheStepOnItsWay)
{
    for (int i = 0; i < 4; ++i)
        store->nextFrame();
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.16);
    ASSERT_EQ(player->frameSteps.size(), 1);
    for (int landed = 1; landed <= 3; ++landed) {
        player->reportTime(0.04 * landed); // ignored while steps are on their way
        ASSERT_TRUE(player->completeNextFrameStep(true, 0.04 * landed));
        EXPECT_EQ(player->frameSteps.size(), landed + 1);
        EXPECT_DOUBLE_EQ(store->currentTime(), 0.16);
    }
    ASSERT_TRUE(player->completeNextFrameStep(true, 0.16));
    EXPECT_EQ(player->frameSteps.size(), 4);
    EXPECT_TRUE(player->seeks.isEmpty());

    // A held key: the fifth press while four wait for the step seeks to where the run leads.
    for (int i = 0; i < 5; ++i)
        store->nextFrame();
    EXPECT_EQ(player->frameSteps.size(), 5);
    ASSERT_EQ(player->seeks.size(), 1);
    EXPECT_EQ(player->seeks.first().ticks, VideoStore::ceilToGrid(0.36));
    EXPECT_EQ(player->seeks.first().tolerance, PlayerBackend::SeekTolerance::exact);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.36);
    // The step overtaken by the seek ends without starting another.
    player->completeNextFrameStep(true, 0.2);
    EXPECT_EQ(player->frameSteps.size(), 5);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.36);
}

// Where the player does not stand on the frame at the playhead, or cannot
// step, the press is an exact seek one frame on, as a jump is.
TEST_F(VideoFrameStepTest, ElsewhereAPressIsAnExactSeek)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        double from;
    };
    const Case cases[] = {
        {"the player cannot step", [&] { player->takesFrameSteps = false; }, 0},
        {"the player stands elsewhere", [&] { player->position = 0.5; }, 0},
        {"a seek on its way", [&] { store->seekTo(2); }, 2},
        {"playing", [&] { store->togglePlay(); }, 0},
        {"scrubbing", [&] { store->scrub(3); }, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        player->seeks.clear();
        store->nextFrame();
        EXPECT_TRUE(player->frameSteps.isEmpty());
        ASSERT_FALSE(player->seeks.isEmpty());
        EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(c.from + 0.04));
        EXPECT_EQ(player->seeks.last().tolerance, PlayerBackend::SeekTolerance::exact);
        EXPECT_DOUBLE_EQ(store->currentTime(), c.from + 0.04);
    }
}

// A step the player could not finish, with presses waiting for it, ends with
// an exact seek to the playhead; a seek (frame back) during a step retires it.
TEST_F(VideoFrameStepTest, AStepThatFailsOrIsOvertakenLeavesThePlayheadExact)
{
    store->nextFrame();
    store->nextFrame();
    player->completeNextFrameStep(false);
    ASSERT_EQ(player->seeks.size(), 1);
    EXPECT_EQ(player->seeks.first().ticks, VideoStore::ceilToGrid(0.08));
    EXPECT_EQ(player->frameSteps.size(), 1);
    player->completeAllSeeks();
    player->position = 0.08;

    store->nextFrame();
    ASSERT_EQ(player->frameSteps.size(), 2);
    store->previousFrame();
    EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(0.08));
    player->completeNextFrameStep(true, 0.12);
    EXPECT_EQ(player->frameSteps.size(), 2);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.08);
}

} // namespace

// A file whose first frame the player counts at 2 s (an MP4 written with a
// start offset): the playhead stands on the frame shown, so the next frame is
// still a step, and the step's landing is read on the timeline.
TEST_F(VideoFrameStepTest, APlayerClockThatStartsLateStillSteps)
{
    const QString video = dir.filePath(QStringLiteral("late.mp4"));
    VideoInfo info = ScriptedProbe::info(video, 10, 640, 360, 25);
    info.playerClockStart = 2;
    probes.set(video, {info});
    AsyncTest::run(store->loadVideo(video));
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 12);
    player->position = 2;
    player->seeks.clear();
    player->frameSteps.clear();

    store->nextFrame();
    EXPECT_TRUE(player->seeks.isEmpty());
    ASSERT_EQ(player->frameSteps.size(), 1);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.04);
    player->completeNextFrameStep(true, 2.04);
    player->reportTime(2.04);
    EXPECT_NEAR(store->currentTime(), 0.04, 1e-9);
}

// The previous-frame key from the frame shown: the player steps back itself,
// to the frame it would show there, which may lie further back than one
// frame (a stream copy lacks some just before its last). The playhead moves
// at once and then stands where the player landed.
TEST_F(VideoFrameStepTest, FromTheFrameShownThePlayerStepsBackToTheFrameBefore)
{
    player->takesBackSteps = true;
    store->seekTo(0.4);
    player->completeAllSeeks();
    player->position = 0.4;
    player->reportTime(0.4);
    player->seeks.clear();

    const qint64 sequence = store->seekSequence();
    store->previousFrame();
    EXPECT_TRUE(player->seeks.isEmpty());
    ASSERT_EQ(player->backSteps.size(), 1);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.36);
    EXPECT_EQ(store->seekSequence(), sequence + 1);
    player->reportTime(0.4); // the frame being left
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.36);
    player->position = 0.32;
    player->backSteps.first().completion(true);
    player->reportTime(0.32);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0.32);

    // A step the player could not finish ends with an exact seek to the playhead.
    store->previousFrame();
    ASSERT_EQ(player->backSteps.size(), 2);
    player->backSteps.last().completion(false);
    ASSERT_EQ(player->seeks.size(), 1);
    EXPECT_EQ(player->seeks.first().ticks, VideoStore::ceilToGrid(0.28));
    player->completeAllSeeks();
    player->position = 0.28;
    player->reportTime(0.28);

    // A player that cannot step back is sought to the frame before.
    player->takesBackSteps = false;
    player->seeks.clear();
    player->backSteps.clear();
    store->previousFrame();
    EXPECT_TRUE(player->backSteps.isEmpty());
    ASSERT_EQ(player->seeks.size(), 1);
    EXPECT_EQ(player->seeks.first().ticks, VideoStore::ceilToGrid(0.24));
}

// On the first frame nothing lies before it, on the last nothing after it:
// a press there leaves the player where it stands, ready for the next one.
TEST_F(VideoFrameStepTest, AtTheFirstOrLastFrameAPressLeavesThePlayerAlone)
{
    player->takesBackSteps = true;
    struct Case {
        const char *name;
        double at;
        bool forward;
    };
    const Case cases[] = {{"back from the first frame", 0, false}, {"on from the last frame", 9.96, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->seekTo(c.at);
        player->completeAllSeeks();
        player->position = c.at;
        player->reportTime(c.at);
        player->seeks.clear();
        c.forward ? store->nextFrame() : store->previousFrame();
        EXPECT_TRUE(player->seeks.isEmpty());
        EXPECT_TRUE(player->frameSteps.isEmpty());
        EXPECT_TRUE(player->backSteps.isEmpty());
        EXPECT_NEAR(store->currentTime(), c.at, 1e-9);
    }
}
