// The player store once the open video's frames are known (VideoFrameIndex):
// the frame keys go from frame to frame by their own times, however irregular
// (a phone's variable frame rate), to the last frame the file shows; a time
// the playhead is put at stands on the frame shown there; and a file whose
// clock jumps back stops playing where its timeline ends.

#include "Stores/Video/VideoStore.h"

#include "support/AsyncTest.h"
#include "support/VideoStoreTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

// 30 fps on average, every frame a few milliseconds off the grid, the last
// one at 0.4603 s: the grid of a 30 fps video of 0.47 s ends at 0.4333 s.
const QList<double> phoneFrames{0.0,    0.0393, 0.0651, 0.0944, 0.1363, 0.1715, 0.1958,
                                0.2361, 0.2693, 0.2938, 0.3301, 0.3715, 0.3998, 0.4603};

class VideoFrameIndexStepTest : public ::testing::Test
{
protected:
    void open(const QList<double> &frames, double duration, std::optional<VideoFrameIndex::Jump> jump = {})
    {
        ASSERT_TRUE(dir.isValid());
        auto backend = std::make_unique<FakePlayerBackend>();
        player = backend.get();
        player->takesFrameSteps = true;
        player->takesBackSteps = true;
        VideoStore::Options options;
        options.scrubTimer = std::make_unique<ManualDelayTimer>();
        const auto index = std::make_shared<const VideoFrameIndex>(frames, jump);
        options.frames = [index](QString, VideoInfo, CancellationToken) -> QCoro::Task<VideoFrameService::Frames> {
            co_return VideoFrameService::Frames{index, nullptr};
        };
        store = std::make_unique<VideoStore>(probes.probe(), std::move(backend), std::move(options));
        const QString video = dir.filePath(QStringLiteral("phone.mp4"));
        probes.set(video, {ScriptedProbe::info(video, duration, 1920, 1080, 30)});
        AsyncTest::run(store->loadVideo(video));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->frameIndex() != nullptr; }, 5000));
        player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, duration);
        // The player is put on the first frame.
        player->completeAllSeeks();
        player->seeks.clear();
    }

    // Has the player land where the store sent it.
    void land(double at)
    {
        player->completeNextFrameStep(true, at);
        player->completeNextSeek();
        player->position = at;
        player->reportTime(at);
    }

    QTemporaryDir dir;
    ScriptedProbe probes;
    FakePlayerBackend *player = nullptr;
    std::unique_ptr<VideoStore> store;
};

TEST_F(VideoFrameIndexStepTest, TheFrameKeysGoFromFrameToFrameToTheLastOneShown)
{
    open(phoneFrames, 0.47);
    EXPECT_DOUBLE_EQ(store->lastFrameTime(), 0.4603);
    for (qsizetype i = 1; i < phoneFrames.size(); ++i) {
        store->nextFrame();
        EXPECT_DOUBLE_EQ(store->currentTime(), phoneFrames.at(i)) << "forward to frame " << i;
        land(phoneFrames.at(i));
    }
    // Past the last one nothing moves.
    const qsizetype steps = player->frameSteps.size();
    store->nextFrame();
    EXPECT_DOUBLE_EQ(store->currentTime(), phoneFrames.last());
    EXPECT_EQ(player->frameSteps.size(), steps);
    for (qsizetype i = phoneFrames.size() - 2; i >= 0; --i) {
        store->previousFrame();
        EXPECT_DOUBLE_EQ(store->currentTime(), phoneFrames.at(i)) << "back to frame " << i;
        player->completeNextSeek();
        for (auto &step : player->backSteps) {
            if (!step.completed) {
                step.completed = true;
                player->position = phoneFrames.at(i);
                step.completion(true);
            }
        }
        player->reportTime(phoneFrames.at(i));
    }
}

// Once the frames are known, the previous-frame key seeks the player exactly
// to the frame before, from the frame shown as from anywhere else: on its way
// from the keyframe such a seek skips the frames no other frame leans on,
// where the player's own step back decodes every one of them.
TEST_F(VideoFrameIndexStepTest, TheFrameBeforeIsReachedByAnExactSeek)
{
    open(phoneFrames, 0.47);
    store->seekTo(phoneFrames.at(6));
    land(phoneFrames.at(6));
    player->seeks.clear();
    for (int i = 5; i >= 3; --i) {
        const qint64 sequence = store->seekSequence();
        store->previousFrame();
        EXPECT_DOUBLE_EQ(store->currentTime(), phoneFrames.at(i));
        EXPECT_EQ(store->seekSequence(), sequence + 1);
        EXPECT_TRUE(player->backSteps.isEmpty());
        ASSERT_EQ(player->exactSeeks().size(), 1);
        EXPECT_EQ(player->exactSeeks().first().ticks, VideoStore::ceilToGrid(phoneFrames.at(i)));
        land(phoneFrames.at(i));
        EXPECT_DOUBLE_EQ(store->currentTime(), phoneFrames.at(i));
        player->seeks.clear();
    }
}

TEST_F(VideoFrameIndexStepTest, ATimeStandsOnTheFrameShownThere)
{
    open(phoneFrames, 0.47);
    // Between two frames, and a hair past one (a time kept to six decimals):
    // the frame a cut there begins with.
    for (const auto &[time, frame] : QList<std::pair<double, double>>{{0.1, 0.1363},
                                                                      {0.1363004, 0.1363},
                                                                      {0.1362996, 0.1363},
                                                                      {0.45, 0.4603},
                                                                      {5.0, 0.4603}}) {
        store->seekTo(time);
        EXPECT_DOUBLE_EQ(store->currentTime(), frame) << time;
        ASSERT_FALSE(player->seeks.isEmpty());
        EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(frame)) << time;
        player->completeAllSeeks();
    }
}

TEST_F(VideoFrameIndexStepTest, PlaybackStopsWhereAClockThatJumpsBackEndsTheTimeline)
{
    QList<double> frames;
    for (int i = 0; i < 56; ++i)
        frames.append(0.023 + i * 0.04);
    open(frames, 2.264, VideoFrameIndex::Jump{frames.last(), 77456});
    store->togglePlay();
    ASSERT_TRUE(store->isPlaying());
    for (const double t : {0.5, 1.0, 1.5, 2.0, 2.2})
        player->reportTime(t);
    EXPECT_DOUBLE_EQ(store->currentTime(), 2.2);
    // The file plays on into the recording after the jump, at times the
    // timeline already has.
    player->reportTime(0.03);
    EXPECT_FALSE(store->isPlaying());
    EXPECT_FALSE(player->playing);
    EXPECT_DOUBLE_EQ(store->currentTime(), frames.last());
    ASSERT_FALSE(player->exactSeeks().isEmpty());
    EXPECT_EQ(player->exactSeeks().last().ticks, VideoStore::ceilToGrid(frames.last()));
}

// Quick presses whose steps the player reports done: where one was reported
// done without having shown its frame, the picture stands short of the
// playhead when the last is done, and an exact seek brings it there. Where
// every step landed, nothing more is asked of the player.
TEST_F(VideoFrameIndexStepTest, AfterQuickPressesThePictureIsTheFrameAtThePlayhead)
{
    struct Case {
        const char *name;
        QList<int> landings; // the frame the player stands on as each step is reported done
        bool seeks;
    };
    const Case cases[] = {
        {"every step landed", {1, 2, 3, 4}, false},
        {"one step reported done where it began", {1, 1, 2, 3}, true},
        {"the last step reported early", {1, 2, 3, 3}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(phoneFrames, 0.47);
        for (int i = 0; i < 4; ++i)
            store->nextFrame();
        ASSERT_DOUBLE_EQ(store->currentTime(), phoneFrames.at(4));
        for (const int frame : c.landings)
            ASSERT_TRUE(player->completeNextFrameStep(true, phoneFrames.at(frame)));
        EXPECT_EQ(player->frameSteps.size(), 4);
        EXPECT_DOUBLE_EQ(store->currentTime(), phoneFrames.at(4));
        if (!c.seeks) {
            EXPECT_TRUE(player->seeks.isEmpty());
            continue;
        }
        ASSERT_EQ(player->exactSeeks().size(), 1);
        EXPECT_EQ(player->exactSeeks().first().ticks, VideoStore::ceilToGrid(phoneFrames.at(4)));
        // The player's report of where it stood meanwhile does not pull the playhead back.
        player->reportTime(phoneFrames.at(c.landings.last()));
        EXPECT_DOUBLE_EQ(store->currentTime(), phoneFrames.at(4));
    }
}

} // namespace
