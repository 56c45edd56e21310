// What follows the playhead: the current cue, then the active-segment
// highlight, and segment pause stopping playback exactly on the next cut
// point, also at high speed.
#include "Stores/Video/PlayheadReactions.h"

#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "support/PlayerStoreFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class PlayheadReactionsTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        makeVideoAndCutPointStores();
        loadReadyVideoWithCuts(QStringLiteral("/videos/talk.mp4"), 120, {12, 30});
        player->completeAllSeeks();
        reactions = std::make_unique<PlayheadReactions>(store.get(), cuts.get(), [this] { return nowMs; });
    }

    // The player reports the playhead `afterMs` after its previous report.
    void report(double seconds, qint64 afterMs)
    {
        nowMs += afterMs;
        player->reportTime(seconds);
    }

    void play(int speedLevel)
    {
        store->setSpeedLevel(speedLevel);
        store->setSegmentPause(true);
        store->togglePlay();
        ASSERT_TRUE(store->isPlaying());
    }

    qint64 nowMs = 1000;
    std::unique_ptr<PlayheadReactions> reactions;
};

} // namespace

TEST_F(PlayheadReactionsTest, HighlightFollowsThePlayheadAndTheCutPoints)
{
    QSignalSpy highlight(cuts.get(), &CutPointStore::lastActiveSegmentIndexChanged);
    report(5, 100);
    EXPECT_EQ(cuts->lastActiveSegmentIndex(), 0);
    report(6, 100); // same segment: no new notification
    EXPECT_EQ(highlight.count(), 1);
    report(20, 100);
    EXPECT_EQ(cuts->lastActiveSegmentIndex(), 1);
    report(40, 100);
    EXPECT_EQ(cuts->lastActiveSegmentIndex(), 2);
    EXPECT_EQ(highlight.count(), 3);

    // A cut point added behind the still playhead moves it into a new segment.
    store->seekTo(35);
    player->completeAllSeeks();
    cuts->addCutPoint();
    EXPECT_EQ(cuts->lastActiveSegmentIndex(), 3);
}

TEST_F(PlayheadReactionsTest, TheCurrentCueMovesBeforeTheSegmentHighlight)
{
    SubtitleStore subtitles(std::make_shared<SubtitleDocumentRepository>());
    subtitles.attach(store.get(), cuts.get(), nullptr);
    SubtitleDocument document;
    for (const auto &[start, end] : {std::pair{10000, 14000}, std::pair{20000, 22000}}) {
        SubtitleCue cue;
        cue.id = QStringLiteral("c%1").arg(start);
        cue.startMs = start;
        cue.endMs = end;
        cue.text = cue.id;
        document.cues.push_back(cue);
    }
    subtitles.applyImportedDocument(document);
    reactions->setSubtitleStore(&subtitles);

    // What each observer saw of the other store when it was told.
    std::vector<std::string> told;
    QObject::connect(&subtitles, &SubtitleStore::lastHighlightedIndexChanged, [&] {
        told.push_back("cue " + std::to_string(subtitles.lastHighlightedIndex()) + " in segment " +
                       std::to_string(cuts->lastActiveSegmentIndex()));
    });
    QObject::connect(cuts.get(), &CutPointStore::lastActiveSegmentIndexChanged, [&] {
        told.push_back("segment " + std::to_string(cuts->lastActiveSegmentIndex()) + " at cue " +
                       std::to_string(subtitles.lastHighlightedIndex()));
    });

    report(11, 100); // a cue and the first segment at once
    report(11.5, 100); // nothing new
    report(20.5, 100); // the next cue and the next segment at once
    report(25, 100); // out of the cue, same segment
    EXPECT_EQ(told, (std::vector<std::string>{"cue 0 in segment -1", "segment 0 at cue 0", "cue 1 in segment 0",
                                              "segment 1 at cue 1", "cue -1 in segment 1"}));
    EXPECT_EQ(subtitles.currentSubtitle(), QString());

    // The store going first leaves the highlight working.
    told.clear();
    { SubtitleStore gone(std::make_shared<SubtitleDocumentRepository>()); reactions->setSubtitleStore(&gone); }
    report(40, 100);
    EXPECT_EQ(told, (std::vector<std::string>{"segment 2 at cue -1"}));
}

TEST_F(PlayheadReactionsTest, FastPlaybackStopsExactlyOnTheCutPointItCrosses)
{
    const int fastest = int(VideoStore::speedValues.size()) - 1;
    play(fastest); // 8×: reports half a second apart move 4 s
    report(4, 500);
    report(8, 500);
    EXPECT_TRUE(store->isPlaying());
    report(12.5, 500); // crosses 12 between reports
    EXPECT_FALSE(store->isPlaying());
    EXPECT_DOUBLE_EQ(store->currentTime(), 12.0);
    ASSERT_FALSE(player->exactSeeks().isEmpty());
    EXPECT_EQ(player->exactSeeks().last().ticks, VideoStore::ceilToGrid(12.0));
    EXPECT_EQ(reactions->segmentStops(), 1);

    // A busy interface thread: the next report comes 2 s late, 16 s on.
    player->completeAllSeeks();
    store->togglePlay();
    report(28, 2000);
    EXPECT_TRUE(store->isPlaying()); // 30 not reached yet
    report(44, 2000);
    EXPECT_FALSE(store->isPlaying());
    EXPECT_DOUBLE_EQ(store->currentTime(), 30.0);
}

TEST_F(PlayheadReactionsTest, JumpsStopOnlyWhenLandingOnACutPoint)
{
    play(3); // 1×
    report(1, 100);
    store->seekTo(20); // jumps over 12: keeps playing
    player->completeAllSeeks();
    EXPECT_TRUE(store->isPlaying());
    store->seekTo(29.95); // lands next to 30
    EXPECT_FALSE(store->isPlaying());
    EXPECT_DOUBLE_EQ(store->currentTime(), 30.0);
}

TEST_F(PlayheadReactionsTest, NoStopWhilePausedScrubbingOrWithSegmentPauseOff)
{
    store->setSegmentPause(true);
    report(11.9, 100);
    report(12.1, 100); // paused
    EXPECT_EQ(reactions->segmentStops(), 0);

    play(3);
    store->setSegmentPause(false);
    report(29.9, 100);
    report(30.1, 100);
    EXPECT_TRUE(store->isPlaying());

    store->setSegmentPause(true);
    store->scrub(11.95);
    store->scrub(12.05);
    EXPECT_TRUE(store->isPlaying());
    EXPECT_EQ(reactions->segmentStops(), 0);
}
