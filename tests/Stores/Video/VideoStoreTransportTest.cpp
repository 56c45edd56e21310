/*
 * Drives a VideoStore against a fake player and a scrub timer fired by hand, and checks which
 * seeks, rate, volume and rotation reach the player. The store moves currentTime as soon as it
 * accepts a target, while the player's seeks stay pending until a test completes them, so the
 * state in between can be checked. A test that expects seeks has to load a video first, because
 * the store drops them without one. Exact jumps raise seekSequence; steps and scrubs leave it
 * alone.
 */
#include "Stores/Video/VideoStoreFixture.h"

#include "Stores/Config/ConfigStore.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/InMemoryCredentialStore.h"

#include <QSignalSpy>

using namespace VideoStoreTesting;

// ---- Seeking -------------------------------------------------------------------

TEST_F(VideoStoreTest, StepSeeksCoalesceWhileOneIsInFlight)
{
    load(QStringLiteral("v.mp4"));
    store->stepSeek(1.0);
    ASSERT_EQ(player->seeks.size(), 1);
    const double targets[] = {1.04, 1.08, 1.12, 1.16, 1.2};
    for (double t : targets) {
        store->stepSeek(t);
        EXPECT_DOUBLE_EQ(store->currentTime(), t);
    }
    // The five later steps only replace the waiting target, so the player still has just the seek
    // to 1.0.
    EXPECT_EQ(player->seeks.size(), 1);
    // Completing the first seek releases the newest target alone: 1.2 is sent, and 1.04 to 1.16
    // never reach the player.
    player->completeNextSeek();
    ASSERT_EQ(player->seeks.size(), 2);
    EXPECT_EQ(player->seeks[1].ticks, VideoStore::ceilToGrid(1.2));
    EXPECT_EQ(player->seeks[1].tolerance, PlayerBackend::SeekTolerance::exact);
    player->completeNextSeek();
    EXPECT_EQ(player->seeks.size(), 2);
    // Step seeks do not count as jumps.
    EXPECT_EQ(store->seekSequence(), 0);

    // Back to idle: time reports move the playhead again.
    player->reportTime(3.5);
    EXPECT_DOUBLE_EQ(store->currentTime(), 3.5);
}

TEST_F(VideoStoreTest, ScrubEndsWithOneExactSeekAfterTheDelay)
{
    load(QStringLiteral("v.mp4"));
    store->scrub(2.0);
    store->scrub(2.5);
    store->scrub(3.0);
    EXPECT_TRUE(store->isScrubbing());
    EXPECT_EQ(scrubTimer->lastDelay, std::chrono::milliseconds(250));
    // While dragging, each scrub sends its own seek, but none of them is exact.
    EXPECT_TRUE(player->exactSeeks().isEmpty());
    EXPECT_EQ(player->seeks.size(), 3);

    // Reports during the scrub are ignored.
    player->reportTime(0.7);
    EXPECT_DOUBLE_EQ(store->currentTime(), 3.0);

    ASSERT_TRUE(scrubTimer->fire());
    const auto exact = player->exactSeeks();
    ASSERT_EQ(exact.size(), 1);
    EXPECT_EQ(exact[0].ticks, VideoStore::ceilToGrid(3.0));
    // Firing the timer only sends the exact seek; the scrub lasts until the player has completed
    // it.
    EXPECT_TRUE(store->isScrubbing());
    player->completeAllSeeks();
    EXPECT_FALSE(store->isScrubbing());
    EXPECT_FALSE(scrubTimer->fire());
    EXPECT_EQ(store->seekSequence(), 0);
}

TEST_F(VideoStoreTest, AnExactSeekDuringAScrubCancelsItsFinalisation)
{
    load(QStringLiteral("v.mp4"));
    store->scrub(2.0);
    store->seekTo(6.0);
    // Left running, the timer would later send an exact seek to 2.0 and pull the playhead back
    // from 6.0.
    EXPECT_FALSE(scrubTimer->isActive());
    EXPECT_EQ(store->seekSequence(), 1);
    EXPECT_TRUE(store->isScrubbing());
    player->completeAllSeeks();
    EXPECT_FALSE(store->isScrubbing());
    EXPECT_DOUBLE_EQ(store->currentTime(), 6.0);
}

TEST_F(VideoStoreTest, SeekTargetsAreClampedAndBadOnesGoToZero)
{
    load(QStringLiteral("v.mp4"));
    // The loaded video runs 10 s at 25 frames per second, so the upper limit is the start of the
    // last frame, 10 - 1/25 = 9.96. Both 42 and infinity land there, while NaN goes to 0.
    struct Case {
        double target;
        double expected;
    } cases[] = {{std::nan(""), 0}, {-3, 0}, {42, 9.96}, {std::numeric_limits<double>::infinity(), 9.96}, {2.5, 2.5}};
    for (const auto &c : cases) {
        store->seekTo(c.target);
        EXPECT_DOUBLE_EQ(store->currentTime(), c.expected) << c.target;
        EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(c.expected));
    }
    // A clamped or replaced target still counts as a jump: five calls, five steps of the sequence.
    EXPECT_EQ(store->seekSequence(), 5);
}

TEST_F(VideoStoreTest, WithoutAVideoOrADurationNothingIsSought)
{
    store->seekTo(3);
    store->stepSeek(3);
    store->scrub(3);
    store->nextFrame();
    store->fastForward();
    EXPECT_TRUE(player->seeks.isEmpty());
    EXPECT_EQ(store->currentTime(), 0);
    EXPECT_EQ(store->seekSequence(), 0);

    // A video of zero length leaves no range to clamp into, so seeks are dropped here too.
    load(QStringLiteral("zero.mp4"), 0);
    store->seekTo(3);
    store->stepSeek(3);
    EXPECT_TRUE(player->seeks.isEmpty());
}

TEST(VideoStoreGridTest, TimesGoUpToTheNextTick)
{
    EXPECT_EQ(VideoStore::ceilToGrid(1.0), 600000);
    // One second is 600000 ticks; this time is 600000.06 ticks and goes up to the next whole one.
    EXPECT_EQ(VideoStore::ceilToGrid(1.0000001), 600001);
    EXPECT_EQ(VideoStore::ceilToGrid(0), 0);
    // 0.04 has no exact double, yet a time that is a whole number of ticks must not slip to 24001.
    EXPECT_EQ(VideoStore::ceilToGrid(0.04), 24000);
}

// ---- Jumps, frames, speed, volume, rotation -------------------------------------

TEST_F(VideoStoreTest, JumpsAndFrameSteps)
{
    load(QStringLiteral("v.mp4"));
    store->seekTo(3);
    store->rewind(); // no configuration: 10 s
    // 3 - 10 = -7, clamped to the start.
    EXPECT_DOUBLE_EQ(store->currentTime(), 0);
    store->seekTo(8);
    store->fastForward(); // the last frame
    EXPECT_DOUBLE_EQ(store->currentTime(), 9.96);
    store->previousFrame();
    EXPECT_DOUBLE_EQ(store->currentTime(), 9.92);

    // 10 frames at 25 per second are 10 / 25 = 0.4 s.
    EXPECT_DOUBLE_EQ(store->configurableAdjustment(10, TimeAdjustmentUnit::frames), 0.4);
    EXPECT_DOUBLE_EQ(store->configurableAdjustment(10, TimeAdjustmentUnit::seconds), 10);
    EXPECT_DOUBLE_EQ(store->configurableAdjustment(std::nullopt, std::nullopt), 10);

    // With a frame rate of 0 a frame has no length: frame steps send no seek, and an adjustment in
    // frames comes to 0 instead of a division by zero.
    load(QStringLiteral("norate.mp4"), 10, 0);
    store->seekTo(5);
    const auto before = player->seeks.size();
    store->nextFrame();
    store->previousFrame();
    EXPECT_EQ(player->seeks.size(), before);
    EXPECT_DOUBLE_EQ(store->configurableAdjustment(10, TimeAdjustmentUnit::frames), 0);
}

TEST_F(VideoStoreTest, JumpsFollowTheActiveSpeedPreset)
{
    // Declared before the ConfigStore so that the folder is removed only after the store using it
    // is destroyed.
    QTemporaryDir configDir;
    ConfigStore::Options options;
    options.folder = configDir.path();
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
    options.applyAppearance = [](AppearanceMode) {};
    ConfigStore config(std::move(options));
    const int index = config.activeSpeedPresetIndex();
    SpeedPreset preset = config.activeSpeedPreset();
    preset.fastForward = Step::frames(10);
    config.updateSpeedPreset(index, preset);
    store->attach(&config);
    load(QStringLiteral("v.mp4"));
    store->seekTo(1);
    store->fastForward();
    // 1 s plus 10 frames of 1/25 s gives 1.4; the 10 s default would have ended at 9.96.
    EXPECT_NEAR(store->currentTime(), 1.4, 1e-9);
}

TEST_F(VideoStoreTest, SpeedLevels)
{
    EXPECT_FLOAT_EQ(store->currentSpeed(), 1.0f);
    QSignalSpy changed(store.get(), &VideoStore::speedLevelChanged);
    // Levels run from 0 to 9. Those outside are ignored, not clamped, and 3 is already the current
    // level, so no signal is sent.
    store->setSpeedLevel(-1);
    store->setSpeedLevel(10);
    store->setSpeedLevel(3);
    EXPECT_EQ(changed.count(), 0);
    store->setSpeedLevel(9);
    store->increaseSpeed();
    EXPECT_EQ(store->speedLevel(), 9);
    store->setSpeedLevel(0);
    store->decreaseSpeed();
    EXPECT_EQ(store->speedLevel(), 0);

    // Changing speed while paused does not start playback; play uses it.
    load(QStringLiteral("v.mp4"));
    store->setSpeedLevel(5);
    EXPECT_FALSE(player->playing);
    store->togglePlay();
    EXPECT_TRUE(player->playing);
    EXPECT_FLOAT_EQ(player->rate, 2.0f);
    // During playback a new level reaches the player at once: level 6 is 3.0.
    store->increaseSpeed();
    EXPECT_FLOAT_EQ(player->rate, 3.0f);
}

TEST_F(VideoStoreTest, PauseAndSeekOnlyWhilePlaying)
{
    load(QStringLiteral("v.mp4"));
    // Still paused, so the call neither seeks nor moves the playhead.
    store->pauseAndSeek(4);
    EXPECT_TRUE(player->seeks.isEmpty());
    EXPECT_EQ(store->currentTime(), 0);
    store->togglePlay();
    store->pauseAndSeek(4);
    EXPECT_FALSE(store->isPlaying());
    EXPECT_DOUBLE_EQ(store->currentTime(), 4);
}

TEST_F(VideoStoreTest, VolumeAndMute)
{
    store->updateVolume(0);
    EXPECT_TRUE(store->volumeMuted());
    EXPECT_TRUE(player->muted);
    // Unmuting at volume 0 would stay silent, so the level goes back to full.
    store->toggleMute();
    EXPECT_FALSE(store->volumeMuted());
    EXPECT_FLOAT_EQ(store->volumeLevel(), 1.0f);
    EXPECT_FLOAT_EQ(player->volume, 1.0f);
    store->updateVolume(0.4f);
    EXPECT_FLOAT_EQ(player->volume, 0.4f);
    // NaN is ignored and the last valid level stays.
    store->updateVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(store->volumeLevel(), 0.4f);
}

TEST_F(VideoStoreTest, RotationTurnsThePlayerAndResizesTheArea)
{
    store->updateContentSize(1200, 800);
    load(QStringLiteral("v.mp4"));
    store->rotateCounterClockwise();
    // A quarter turn back from 0 wraps to 270 instead of going negative, and the landscape picture
    // then counts as portrait.
    EXPECT_EQ(store->rotation(), 270);
    EXPECT_EQ(player->rotation, 270);
    EXPECT_TRUE(store->isPortraitDisplay());
    store->rotateClockwise();
    EXPECT_EQ(store->rotation(), 0);
    EXPECT_FALSE(store->isPortraitDisplay());
    store->rotateClockwise();
    // The 90 degrees set just before must not carry over to the next video, neither in the store
    // nor in the player.
    load(QStringLiteral("w.mp4"));
    EXPECT_EQ(store->rotation(), 0);
    EXPECT_EQ(player->rotation, 0);
}
