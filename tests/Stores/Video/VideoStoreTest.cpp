/*
 * Checks how a video store reacts to loads, closes, proxy switches and player reports. Most tests
 * script the probe's answer for a path, start a load, and then look at the store and at what the
 * fake player was asked to do. A load does its first part before its task is handed back, so a
 * test that holds the task can inspect the state between the start and the probe's answer, and
 * AsyncTest::run carries it to the end. The answer must be scripted before the load starts. The
 * last tests replace the scripted probe with real media tools but keep the fake player.
 */
#include "Stores/Video/VideoStoreFixture.h"

#include "Foundation/FormatUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Message.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/VideoService.h"
#include "Services/Video/WaveformEngine.h"
#include "Stores/ToastStore.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace VideoStoreTesting;

// ---- Loading and sources ------------------------------------------------------

TEST_F(VideoStoreTest, LoadResetsTransportAndPlaysTheProxyWhenOneExists)
{
    const QString video = path(QStringLiteral("clip.mp4"));
    const QString proxy = VideoService::proxyVideoPath(video);
    // The folder for proxies has to exist before the file can be created. An empty file is enough,
    // since the probe is scripted and the fake player decodes nothing.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(proxy).path()));
    QFile file(proxy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The proxy must be on disk before this call, because the load itself looks for it. One made
    // later is found only by a refresh or handed over with setProxyVideo.
    load(QStringLiteral("clip.mp4"));
    // The store keeps two paths apart: the video stays the original one that was asked for, while
    // playback and the player's item are the proxy.
    EXPECT_EQ(store->videoPath(), video);
    ASSERT_TRUE(store->videoInfo());
    EXPECT_DOUBLE_EQ(store->duration(), 10);
    EXPECT_EQ(store->proxyVideoPath(), proxy);
    EXPECT_TRUE(store->isUsingProxy());
    EXPECT_EQ(store->playbackPath(), proxy);
    EXPECT_EQ(player->itemPath, proxy);
    EXPECT_EQ(store->currentTime(), 0);
    EXPECT_FALSE(store->isPlaying());
    EXPECT_FALSE(store->errorMessage());

    // The item's own duration replaces the probed one once it is ready;
    // an unusable one leaves it.
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 9.96);
    EXPECT_DOUBLE_EQ(store->duration(), 9.96);
    // The NaN comes after a good report on purpose: the duration must stay at the player's 9.96,
    // not fall back to the probed 10.
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, std::nan(""));
    EXPECT_DOUBLE_EQ(store->duration(), 9.96);

    store->switchToOriginalVideo();
    EXPECT_EQ(player->itemPath, video);
    EXPECT_FALSE(store->isUsingProxy());
    // Closing has to empty the player as well as the store; otherwise the player would keep the
    // file of a video that is no longer open.
    store->closeVideo();
    EXPECT_FALSE(store->playbackPath());
    EXPECT_FALSE(player->itemPath);
}

// The pause belongs to the part of the load that runs before the probe answers. The task is
// therefore held, and the checks are made while the new video is still loading.
TEST_F(VideoStoreTest, ANewLoadPausesTheOldVideoAtOnce)
{
    load(QStringLiteral("a.mp4"));
    store->togglePlay();
    ASSERT_TRUE(player->playing);
    // The second value delays the scripted answer, which keeps the load open long enough for the
    // checks below.
    probes.set(path(QStringLiteral("b.mp4")), {ScriptedProbe::info(path(QStringLiteral("b.mp4")), 5), 50});
    auto task = store->loadVideo(path(QStringLiteral("b.mp4")));
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(store->isPlaying());
    EXPECT_TRUE(store->isLoading());
    // The load is carried to its end here, so it does not remain half done when the fixture takes
    // the store down.
    AsyncTest::run(std::move(task));
}

// While the next video is probed it has no length yet: the old one's would let
// a cut land in a file that may not even be a video.
TEST_F(VideoStoreTest, TheOldVideosLengthAndPlayheadGoWhileTheNextIsProbed)
{
    load(QStringLiteral("a.mp4"));
    // A playhead of 6 s fits the first video's 10 s but lies beyond the next one's 5 s, so keeping
    // it would leave a position outside the new file.
    store->seekTo(6);
    ASSERT_DOUBLE_EQ(store->duration(), 10);
    const QString next = path(QStringLiteral("b.mp4"));
    probes.set(next, {ScriptedProbe::info(next, 5), 50});
    auto task = store->loadVideo(next);
    EXPECT_TRUE(store->isLoading());
    // Zero stands for a length not known yet. It becomes 5 only once the probe has answered, as
    // checked after the task has run.
    EXPECT_DOUBLE_EQ(store->duration(), 0);
    EXPECT_DOUBLE_EQ(store->currentTime(), 0);
    AsyncTest::run(std::move(task));
    EXPECT_DOUBLE_EQ(store->duration(), 5);
}

// Two loads overlap, and the one started last must win whatever order their probes finish in. The
// slow answer (150) arrives after the fast one (10), at a time when the newer video is already
// settled.
TEST_F(VideoStoreTest, ASlowerEarlierProbeNeverOverwritesTheNewerVideo)
{
    const QString slow = path(QStringLiteral("slow.mp4"));
    const QString fast = path(QStringLiteral("fast.mp4"));
    probes.set(slow, {ScriptedProbe::info(slow, 100), 150});
    probes.set(fast, {ScriptedProbe::info(fast, 7), 10});

    auto first = store->loadVideo(slow);
    auto second = store->loadVideo(fast);
    // The newer load is finished first, then the older one. That puts the outdated answer last,
    // which is the order that could overwrite the path, the information or the duration (100 in
    // place of 7).
    AsyncTest::run(std::move(second));
    AsyncTest::run(std::move(first));

    EXPECT_EQ(store->videoPath(), fast);
    ASSERT_TRUE(store->videoInfo());
    EXPECT_EQ(store->videoInfo()->filePath, fast);
    EXPECT_DOUBLE_EQ(store->duration(), 7);
    EXPECT_EQ(player->itemPath, fast);
    // Each load hands its file to the player at once; the newer one's stays.
    EXPECT_EQ(player->replaceCount, 2);
    EXPECT_FALSE(store->isLoading());
}

// The stage takes the picture's shape from the player as soon as it has read
// the file, while the probe still runs, so the first picture is drawn at its
// size; the probe's answer then stands, and reports of other items or after
// the probe change nothing.
TEST_F(VideoStoreTest, TheStageTakesThePicturesShapeFromThePlayerBeforeTheProbe)
{
    // The container has no size until the content area is known, so this must come before the
    // heights are compared.
    store->updateContentSize(1400, 900);
    load(QStringLiteral("landscape.mp4"));
    // The height of a 1920×1080 picture in this area is the reference for the cases below.
    const double landscapeHeight = store->containerHeight();
    ASSERT_GT(landscapeHeight, 0);
    ASSERT_FALSE(store->isPortraitDisplay());

    struct Case {
        const char *name;
        QSize size;
        int rotation;
        bool portrait;
    };
    // The rotation stored in the file counts towards the shape: 1920×1080 turned by 90 is shown as
    // 1080×1920 and is portrait, while a turn by 180 leaves the sides as they are.
    const Case cases[] = {
        {"portrait as stored", QSize(1080, 1920), 0, true},
        {"landscape turned by the file", QSize(1920, 1080), 90, true},
        {"landscape turned upside down", QSize(1920, 1080), 180, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last video stays landscape, whatever the player said of this one.
        const QString video = path(QStringLiteral("next%1.mp4").arg(++n));
        // The probe calls each of these videos landscape. A portrait display can therefore come
        // only from the player's report, and its return to landscape only from the probe.
        probes.set(video, {ScriptedProbe::info(video, 10, 1920, 1080), 30});
        auto task = store->loadVideo(video);
        ASSERT_TRUE(store->isLoading());
        const quint64 item = player->currentItem();

        // The number after the current item's belongs to no open item, so this report must be
        // dropped. The two portrait cases show it, since accepting the report would turn the
        // display at once.
        player->reportPictureSize(c.size, c.rotation, item + 1);
        EXPECT_FALSE(store->isPortraitDisplay()) << "another item's picture";

        // Without an item number the report speaks for the current item. It sets the shape but
        // does not end the loading, which still waits for the probe.
        player->reportPictureSize(c.size, c.rotation);
        EXPECT_TRUE(store->isLoading());
        EXPECT_EQ(store->isPortraitDisplay(), c.portrait);
        EXPECT_GT(store->containerWidth(), 0);
        EXPECT_GT(store->containerHeight(), 0);
        // Only a landscape case can be compared with the reference height; a portrait picture gets
        // a height of its own in the same area.
        if (!c.portrait) {
            EXPECT_DOUBLE_EQ(store->containerHeight(), landscapeHeight);
        }

        AsyncTest::run(std::move(task));
        ASSERT_FALSE(store->isLoading());
        EXPECT_FALSE(store->isPortraitDisplay()) << "the probe's size stands";
        EXPECT_DOUBLE_EQ(store->containerHeight(), landscapeHeight);

        // A portrait size is reported for a landscape video, so taking it by mistake after the
        // probe would show.
        player->reportPictureSize(QSize(1080, 1920));
        EXPECT_FALSE(store->isPortraitDisplay()) << "a report after the probe";
    }
}

// The player opens the file while the probe still runs, and the loading ends
// as it did when the player was given the file after the probe: the probed
// information, the player's own duration standing over the probed one.
TEST_F(VideoStoreTest, ThePlayerOpensTheFileWhileTheProbeRuns)
{
    struct Case {
        const char *name;
        bool proxy;
        bool readyDuringProbe;
    };
    // The player's readiness and the probe's answer can come in either order. Both orders must end
    // in the same state, and the proxy case checks that the file played may differ from the file
    // probed.
    const Case cases[] = {
        {"ready during the probe", false, true},
        {"ready after the probe", false, false},
        {"proxy ready during the probe", true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file name, so the proxy made for one case cannot be found by
        // another.
        const QString video = path(QStringLiteral("clip%1.mp4").arg(++n));
        const QString proxy = VideoService::proxyVideoPath(video);
        if (c.proxy) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(proxy).path()));
            // The file closes when this block ends, before the load looks for it.
            QFile file(proxy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QString played = c.proxy ? proxy : video;
        // The probed length of 10 differs from the player's 9.96, so the final duration tells
        // which of the two was kept.
        probes.set(video, {ScriptedProbe::info(video, 10, 1280, 720), 30});
        // The fake player lives through the whole test and its count keeps growing, so each case
        // measures the difference.
        const int replacedBefore = player->replaceCount;

        auto task = store->loadVideo(video);
        ASSERT_TRUE(store->isLoading());
        // The player already has its file here, although the probe has not answered.
        EXPECT_EQ(player->itemPath, played);
        if (c.readyDuringProbe) {
            // This is the delicate order: 9.96 arrives first, and the probe's 10 that follows must
            // not replace it.
            player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 9.96);
            EXPECT_TRUE(store->isLoading());
        }
        AsyncTest::run(std::move(task));
        if (!c.readyDuringProbe)
            player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 9.96);

        EXPECT_FALSE(store->isLoading());
        // Exactly one replacement means that the end of the probe does not hand the file to the
        // player a second time, which would start its opening over.
        EXPECT_EQ(player->replaceCount, replacedBefore + 1);
        EXPECT_EQ(player->itemPath, played);
        EXPECT_EQ(store->playbackPath(), played);
        EXPECT_EQ(store->isUsingProxy(), c.proxy);
        ASSERT_TRUE(store->videoInfo());
        // The information describes the original even when a proxy is played, because the original
        // is the file that was probed.
        EXPECT_EQ(store->videoInfo()->filePath, video);
        EXPECT_EQ(store->videoInfo()->width, 1280);
        EXPECT_DOUBLE_EQ(store->duration(), 9.96);
        EXPECT_EQ(store->currentTime(), 0);
        EXPECT_FALSE(store->isPlaying());
        EXPECT_FALSE(player->playing);
        EXPECT_FALSE(store->errorMessage());
    }
}

// A player that shows the first frame of a file at 2 s (an MP4 whose clock
// starts there) is put on the timeline, which starts with that frame: its
// times, its duration and the seeks asked of it. Its proxy starts at 0.
TEST_F(VideoStoreTest, ThePlayersClockIsPlacedOnTheTimelineThatStartsWithTheFirstFrame)
{
    // The clock's start is known only from the probe. When the player is ready first, its length
    // of 12 has to be corrected afterwards; when it is ready later, the correction can be made as
    // the report comes in.
    for (const bool readyDuringProbe : {true, false}) {
        SCOPED_TRACE(readyDuringProbe ? "ready during the probe" : "ready after the probe");
        const QString video = path(readyDuringProbe ? QStringLiteral("late1.mp4") : QStringLiteral("late2.mp4"));
        VideoInfo info = ScriptedProbe::info(video, 10, 1280, 720, 30);
        // Timeline time is the player's time less this start. A reported length of 12 becomes 10,
        // a reported time of 4 becomes 2, and a seek to 3 is sent to the player as 5.
        info.playerClockStart = 2;
        probes.set(video, {info, 30});
        auto task = store->loadVideo(video);
        if (readyDuringProbe)
            player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 12);
        AsyncTest::run(std::move(task));
        if (!readyDuringProbe)
            player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 12);
        EXPECT_DOUBLE_EQ(store->duration(), 10);

        player->reportTime(4);
        EXPECT_DOUBLE_EQ(store->currentTime(), 2);
        player->reportTime(2);
        EXPECT_DOUBLE_EQ(store->currentTime(), 0);
        // Seeks need the opposite conversion from reports: 3 on the timeline plus the start of 2
        // gives 5. The store's own time shows the target of 3 at once, before the player has
        // completed the seek.
        store->seekTo(3);
        EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(5));
        EXPECT_DOUBLE_EQ(store->currentTime(), 3);
        // The pending seek is completed first, so the frame step starts with none under way.
        player->completeAllSeeks();
        store->nextFrame();
        // At 30 frames a second, one step from 3 goes to 3 + 1/30 on the timeline, which is 5 +
        // 1/30 on the player's clock.
        EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(5 + 1.0 / 30));
        player->completeAllSeeks();
    }

    // Made by ffmpeg from the first frame on, a proxy's clock is the timeline's.
    const QString video = path(QStringLiteral("late3.mp4"));
    const QString proxy = VideoService::proxyVideoPath(video);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(proxy).path()));
    QFile file(proxy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    VideoInfo info = ScriptedProbe::info(video, 10, 1280, 720, 30);
    // The start of 2 describes the original's clock. It stays in the information while the proxy
    // plays, but must not be applied to the proxy's times.
    info.playerClockStart = 2;
    probes.set(video, {info});
    AsyncTest::run(store->loadVideo(video));
    ASSERT_TRUE(store->isUsingProxy());
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 10);
    EXPECT_DOUBLE_EQ(store->duration(), 10);
    // With the proxy playing, times pass through unchanged: 4 stays 4, where the original would
    // have given 2.
    player->reportTime(4);
    EXPECT_DOUBLE_EQ(store->currentTime(), 4);
    store->seekTo(3);
    EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(3));
    player->completeAllSeeks();
    // The switch keeps the timeline position of 3 but changes the clock, so the player is now
    // asked for 5. Reusing the proxy's 3 would land at 1 on the timeline.
    store->switchToOriginalVideo();
    EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(5));
}

// A Matroska file whose clock starts at 1.977 s (its sound's priming) and
// whose first packet, the first frame, is at 2 s: the player shows that frame
// at 0 and gives the length from the container's zero (6 s for 4.023 s).
TEST_F(VideoStoreTest, AMatroskaPlayersClockAndLengthArePlacedOnTheTimeline)
{
    for (const bool readyDuringProbe : {true, false}) {
        SCOPED_TRACE(readyDuringProbe ? "ready during the probe" : "ready after the probe");
        const QString video = path(readyDuringProbe ? QStringLiteral("late1.mkv") : QStringLiteral("late2.mkv"));
        VideoInfo info = ScriptedProbe::info(video, 4.023, 1280, 720, 30);
        // The start is negative because the timeline begins at 1.977, before the player's zero at
        // 2: 1.977 − 2 = −0.023. A player time of 1.5 is therefore 1.523 on the timeline, and a
        // seek to 3 goes out as 2.977.
        info.playerClockStart = -0.023;
        // The length is counted from another zero than the times, so it needs its own correction:
        // 6 − 2 − (−0.023) = 4.023. Applying only the clock's start would give 6.023.
        info.playerDurationOffset = 2;
        probes.set(video, {info, 30});
        auto task = store->loadVideo(video);
        if (readyDuringProbe)
            player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 6);
        AsyncTest::run(std::move(task));
        if (!readyDuringProbe)
            player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 6);
        // The sums with 0.023 are not exact in binary floating point, hence the small tolerance
        // here and for the current time.
        EXPECT_NEAR(store->duration(), 4.023, 1e-9);

        player->reportTime(1.5);
        EXPECT_NEAR(store->currentTime(), 1.523, 1e-9);
        store->seekTo(3);
        EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(2.977));
        player->completeAllSeeks();
    }
}

// A copy or a download that stopped behind an index in front opens as the
// whole timeline its index gives, of which only the start plays: the user is
// told so as it opens, and a whole file says nothing.
TEST_F(VideoStoreTest, AFileShorterThanItsIndexOpensAndSaysSo)
{
    ToastStore toasts;
    store->attach(&toasts);
    struct Case {
        const char *name;
        qint64 fileSize;
        qint64 indexedDataEnd;
        bool told;
    };
    // The whole file comes first, so no message from the short one can be present when silence is
    // checked. An indexed end of 0 gives no warning, while an end of 4,000,000 in a file of
    // 400,000 bytes does.
    const QList<Case> cases{
        {"whole.mp4", 4'000'000, 0, false},
        {"cut-short.mp4", 400'000, 4'000'000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        VideoInfo info = ScriptedProbe::info(file, 20);
        // The message names the file by this field, so it is set to the name the expected text is
        // built from.
        info.fileName = QString::fromLatin1(c.name);
        info.fileSize = c.fileSize;
        info.indexedDataEnd = c.indexedDataEnd;
        probes.set(file, {info});
        // A short file still counts as opened and keeps its full 20 s; the toast is the only
        // difference the user sees.
        EXPECT_EQ(AsyncTest::run(store->loadVideo(file)), VideoLoadOutcome::opened);
        EXPECT_EQ(store->videoPath(), file);
        EXPECT_EQ(store->duration(), 20);
        if (c.told) {
            ASSERT_TRUE(toasts.message());
            EXPECT_EQ(*toasts.message(), L10n::text(L10nKeys::Message::videoCutShort,
                                                    {info.fileName, FormatUtils::fileSize(c.fileSize),
                                                     FormatUtils::fileSize(c.indexedDataEnd)}));
            EXPECT_EQ(toasts.kind(), ToastKind::warning);
        } else {
            EXPECT_FALSE(toasts.message());
        }
    }
}

// A failed load must not leave parts of the earlier video behind. The first load and the seek to 4
// give the store a duration, a position and a player item that have to be gone afterwards.
TEST_F(VideoStoreTest, AFailedLoadClearsThePreviousVideo)
{
    load(QStringLiteral("good.mp4"));
    store->seekTo(4);
    const QString bad = path(QStringLiteral("bad.mp4"));
    // The third value makes the scripted probe fail. Its error text is "cannot read " followed by
    // the path, which the expected messages below repeat.
    probes.set(bad, {VideoInfo{}, 0, true});
    EXPECT_EQ(AsyncTest::run(store->loadVideo(bad)), VideoLoadOutcome::failed);

    // Nothing stays open under the failed path; the failure names the file.
    EXPECT_TRUE(store->videoPath().isEmpty());
    ASSERT_TRUE(store->loadFailure());
    EXPECT_EQ(store->loadFailure()->path, bad);
    // The reason is kept bare here, while the store's error message puts the same text into a
    // translated sentence. The two are compared separately for that reason.
    EXPECT_EQ(store->loadFailure()->reason, KadrelError::ffprobeFailed(QStringLiteral("cannot read ") + bad).message());
    EXPECT_FALSE(store->isLoading());
    EXPECT_FALSE(store->videoInfo());
    EXPECT_FALSE(player->itemPath);
    EXPECT_EQ(store->duration(), 0);
    EXPECT_EQ(store->currentTime(), 0);
    ASSERT_TRUE(store->errorMessage());
    const QString expected = L10n::text(L10nKeys::Message::videoInfoLoadFailed,
                                        {KadrelError::ffprobeFailed(QStringLiteral("cannot read ") + bad).message()});
    EXPECT_EQ(*store->errorMessage(), expected);
}

// A proxy may finish after the user has moved to another video. It is adopted only if its path is
// the one belonging to the open video.
TEST_F(VideoStoreTest, ProxyAdoptionOnlyForTheOpenVideo)
{
    load(QStringLiteral("open.mp4"));
    store->markGeneratingProxy();
    const QString otherProxy = VideoService::proxyVideoPath(path(QStringLiteral("other.mp4")));
    // The other video's proxy is refused, yet the generating flag is cleared: the job is over
    // whichever video it was for.
    store->setProxyVideo(otherProxy);
    EXPECT_FALSE(store->proxyVideoPath());
    EXPECT_FALSE(store->isUsingProxy());
    EXPECT_EQ(player->itemPath, path(QStringLiteral("open.mp4")));
    EXPECT_FALSE(store->isGeneratingProxy());

    // A position other than zero and a running player give the switch something to carry over and
    // something to stop.
    store->seekTo(4.2);
    player->completeAllSeeks();
    store->togglePlay();
    const QString ownProxy = VideoService::proxyVideoPath(path(QStringLiteral("open.mp4")));
    // No proxy file is created in this test, so the adoption rests on the path given and not on a
    // look at the disk.
    store->setProxyVideo(ownProxy);
    EXPECT_TRUE(store->isUsingProxy());
    EXPECT_EQ(player->itemPath, ownProxy);
    EXPECT_FALSE(store->isPlaying());
    EXPECT_FALSE(player->playing);
    // The position survives the switch through an exact seek.
    EXPECT_EQ(player->seeks.last().ticks, VideoStore::ceilToGrid(4.2));

    // No video open: only the flags change.
    store->closeVideo();
    store->markGeneratingProxy();
    store->setProxyVideo(ownProxy);
    EXPECT_FALSE(store->isGeneratingProxy());
    EXPECT_FALSE(player->itemPath);
}

TEST_F(VideoStoreTest, RefreshFindsAProxyMadeLaterWithoutSwitching)
{
    load(QStringLiteral("v.mp4"));
    // Nothing is on disk yet, so the refresh must leave the proxy path empty.
    store->refreshProxyAvailability();
    EXPECT_FALSE(store->proxyVideoPath());
    const QString proxy = VideoService::proxyVideoPath(path(QStringLiteral("v.mp4")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(proxy).path()));
    QFile file(proxy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The refresh only records that the proxy exists. Playback stays on the original until the
    // explicit switch below, so a running video is not replaced without being asked.
    store->refreshProxyAvailability();
    EXPECT_EQ(store->proxyVideoPath(), proxy);
    EXPECT_FALSE(store->isUsingProxy());
    store->switchToProxyVideo();
    EXPECT_EQ(player->itemPath, proxy);
}

// Closing makes a running load outdated without waiting for it: the loading state ends at once,
// although the probe has not answered.
TEST_F(VideoStoreTest, ClosingDuringALoadDropsTheLoad)
{
    probes.set(path(QStringLiteral("x.mp4")), {ScriptedProbe::info(path(QStringLiteral("x.mp4")), 3), 30});
    auto task = store->loadVideo(path(QStringLiteral("x.mp4")));
    store->closeVideo();
    EXPECT_FALSE(store->isLoading());
    // The probe's answer comes in only now, after the close, and must not bring the video back.
    AsyncTest::run(std::move(task));
    EXPECT_TRUE(store->videoPath().isEmpty());
    EXPECT_FALSE(store->videoInfo());
    EXPECT_FALSE(player->itemPath);
}

// A video deleted or moved while open: when the player gives up on it, the
// message says that the file is gone and where it was.
TEST_F(VideoStoreTest, APlayerFailureOnAFileThatIsGoneSaysItIsMissing)
{
    struct Case {
        const char *name;
        bool removed;
        QString playerError;
    };
    // The file's absence outranks what the player says: both removed cases give the missing-file
    // message, with or without a player error. A file still in place keeps the player's own text.
    const Case cases[] = {
        {"removed", true, QStringLiteral("Failed to open")},
        {"removed, no reason", true, QString()},
        {"still there", false, QStringLiteral("Failed to open")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.mp4").arg(QLatin1String(c.name)));
        // The scripted probe needs no real file, but the failure message depends on whether one is
        // on disk, so an empty one is created.
        QFile(file).open(QIODevice::WriteOnly);
        probes.set(file, {ScriptedProbe::info(file, 10)});
        ASSERT_EQ(AsyncTest::run(store->loadVideo(file)), VideoLoadOutcome::opened);
        // The file is removed after the load has succeeded, so the failure comes from the player
        // and not from opening the video.
        if (c.removed) {
            ASSERT_TRUE(QFile::remove(file));
        }
        player->reportStatus(PlayerBackend::ItemStatus::failed, 0, c.playerError);
        EXPECT_EQ(store->errorMessage(), c.removed ? KadrelError::sourceMissing(file).message() : c.playerError);
        EXPECT_FALSE(store->isPlaying());
    }
}

TEST_F(VideoStoreTest, StaleItemReportsAreIgnored)
{
    // The files must exist, or the failure reported at the end would be described as a missing
    // file and not by the general message.
    for (const char *name : {"a.mp4", "b.mp4"})
        QFile(path(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    load(QStringLiteral("a.mp4"));
    // The number of the first item is saved before the second load replaces it.
    const quint64 old = player->currentItem();
    load(QStringLiteral("b.mp4"));
    // The signal is emitted directly because reportStatus speaks for the current item, and this
    // report has to carry the old number.
    Q_EMIT player->itemStatusChanged(old, PlayerBackend::ItemStatus::failed, 0, QStringLiteral("old"));
    EXPECT_FALSE(store->errorMessage());
    // A failure of the current item without a text falls back to the general message, so the user
    // still sees a reason.
    player->reportStatus(PlayerBackend::ItemStatus::failed);
    EXPECT_EQ(store->errorMessage(), L10n::text(L10nKeys::Message::playerLoadFailed));
}

// ---- Layout and zoom --------------------------------------------------------------

TEST_F(VideoStoreTest, ContainerSizing)
{
    // The picture's own rotation and the user's both count before the shape is fitted: 1920×1080
    // with a user turn of 90 gives the same 401.6×714 as a stored 1080×1920. The sides keep the
    // picture's ratio, as in 70 × 16/9 = 124.4. An area too low for a picture, or a side of 0,
    // gives 0×0.
    struct Case {
        int width, height, videoRotation, userRotation;
        double contentW, contentH;
        double expectedW, expectedH;
        bool portrait;
    } cases[] = {
        {1920, 1080, 0, 0, 1200, 800, 773.5, 435.1, false},
        {1920, 1080, 0, 90, 1200, 800, 401.6, 714, true},
        {1080, 1920, 0, 0, 1200, 800, 401.6, 714, true},
        {1080, 1920, 90, 0, 1200, 800, 773.5, 435.1, false},
        {1920, 1080, 0, 0, 1200, 350, 124.4, 70, false},
        {1920, 1080, 0, 0, 1200, 250, 0, 0, false},
        {0, 1080, 0, 0, 1200, 800, 0, 0, false},
        {1920, 0, 0, 90, 1200, 800, 0, 0, false},
    };
    for (const auto &c : cases) {
        // The name holds only the picture's size and rotation, so cases that differ in the content
        // area share a file. The content height is added to the width check's failure text to tell
        // them apart.
        const QString name = QStringLiteral("c%1x%2r%3.mp4").arg(c.width).arg(c.height).arg(c.videoRotation);
        VideoInfo info = ScriptedProbe::info(path(name), 10, c.width, c.height);
        info.rotation = c.videoRotation;
        probes.set(path(name), {info});
        store->updateContentSize(c.contentW, c.contentH);
        AsyncTest::run(store->loadVideo(path(name)));
        // The turn is applied after the load because a load starts without one. The third case
        // shows it: it follows a turned video, yet its 1080×1920 picture is still portrait.
        if (c.userRotation == 90)
            store->rotateClockwise();
        EXPECT_NEAR(store->containerWidth(), c.expectedW, 0.05) << name.toStdString() << " " << c.contentH;
        EXPECT_NEAR(store->containerHeight(), c.expectedH, 0.05) << name.toStdString();
        EXPECT_EQ(store->isPortraitDisplay(), c.portrait) << name.toStdString();
        // A picture with a side of 0 has no usable ratio, and dividing by it must not leave an
        // infinite or undefined width.
        EXPECT_TRUE(std::isfinite(store->containerWidth()));
    }
}

TEST_F(VideoStoreTest, AreaWaitsForTheFirstContentSize)
{
    // The video is ready, but without a content size there is nothing to fit it into, so the width
    // stays 0. The first size is applied to the video already open, with no new load.
    load(QStringLiteral("v.mp4"));
    EXPECT_EQ(store->containerWidth(), 0);
    store->updateContentSize(1200, 800);
    EXPECT_NEAR(store->containerWidth(), 773.5, 0.05);
    store->closeVideo();
    EXPECT_EQ(store->containerWidth(), 0);
    EXPECT_FALSE(store->isPortraitDisplay());
}

TEST_F(VideoStoreTest, GlobalZoomRequests)
{
    // The toggle chooses its action from the waveform's reported state: maximize while it is not
    // zoomed, reset once it is.
    QSignalSpy requests(store.get(), &VideoStore::globalZoomRequested);
    store->toggleGlobalZoom();
    EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::maximize);
    store->reportWaveformZoomed(true);
    store->toggleGlobalZoom();
    EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::reset);
    store->requestGlobalZoom(VideoStore::GlobalZoomAction::stepIn, QStringLiteral("button"));
    // The same request is made twice on purpose. The number rises each time, so a repeated step is
    // still seen as a new one: two toggles and two steps make 4.
    store->requestGlobalZoom(VideoStore::GlobalZoomAction::stepIn, QStringLiteral("button"));
    EXPECT_EQ(store->globalZoomRequestID(), 4);
    EXPECT_EQ(requests.count(), 4);
    store->closeVideo();
    // Closing clears the zoomed state but keeps the number, so later requests go on from 4 and do
    // not reuse earlier numbers.
    EXPECT_EQ(store->globalZoomRequestID(), 4);
    EXPECT_FALSE(store->waveformZoomed());
}

// ---- Waveform with the real engine ----------------------------------------------

TEST(VideoStoreMediaTest, WaveformComesFromTheOriginalEvenWhenTheProxyPlays)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(video, 10));
    // A proxy that is not a video at all: a waveform taken from it would fail.
    const QString proxy = VideoService::proxyVideoPath(video);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(proxy).path()));
    QFile file(proxy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();

    const ToolLocator tools = MediaToolTestSupport::systemTools();
    auto service = std::make_shared<VideoService>(tools);
    FFmpegRunner runner(tools);
    auto engine = std::make_shared<WaveformEngine>(runner);
    auto backend = std::make_unique<FakePlayerBackend>();
    FakePlayerBackend *player = backend.get();
    VideoStore store(service, std::move(backend));
    // The engine is attached before the load, since loading is what starts the waveform job.
    store.attach(engine);

    AsyncTest::run(store.loadVideo(video));
    ASSERT_TRUE(store.videoInfo());
    // The fake player reports no length here, so this is the real probe's value for the original;
    // the tolerance allows for a clip that is not exactly 10 s long.
    EXPECT_NEAR(store.duration(), 10.0, 0.05);
    EXPECT_EQ(player->itemPath, proxy);
    // The load can end before the waveform does, so its job is waited for separately.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store.isWaveformLoading(); }, 60000));
    ASSERT_TRUE(store.waveformSamples()) << store.waveformError().value_or(QString()).toStdString();
    EXPECT_EQ(store.waveformSamples()->samples.size(), VideoStore::waveformBucketCount);
    EXPECT_TRUE(store.isWaveVisible());

    // Closing while a job runs: loading ends at once and the result is dropped.
    // The reload hits the cache and may finish within the load itself, so the
    // video is closed the moment its job raises the loading flag.
    QSignalSpy samples(&store, &VideoStore::waveformSamplesChanged);
    // The value −1 means that the video has not been closed yet. It keeps the handler from closing
    // twice and later proves that a job was started.
    qsizetype samplesAtClose = -1;
    QObject::connect(&store, &VideoStore::isWaveformLoadingChanged, &store, [&] {
        // Closing lowers the loading flag and so calls this handler again from within itself; that
        // inner call ends here because nothing is loading any more.
        if (!store.isWaveformLoading() || samplesAtClose >= 0)
            return;
        store.closeVideo();
        EXPECT_FALSE(store.isWaveformLoading());
        // The count is taken after the close, so a change signalled by the closing itself is
        // included and only later ones would raise it.
        samplesAtClose = samples.count();
    });
    AsyncTest::run(store.loadVideo(video));
    ASSERT_GE(samplesAtClose, 0) << "the reload started no waveform job";
    EXPECT_TRUE(store.videoPath().isEmpty());
    // Renders of one video take turns: once this one is through, the dropped
    // job has run its course too.
    auto after = engine->render(video, 0, 10, VideoStore::waveformBucketCount);
    EXPECT_EQ(AsyncTest::run(std::move(after)).samples.size(), VideoStore::waveformBucketCount);
    // Deliveries still waiting in the event queue are handled before the last checks, so a late
    // result would be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.isWaveformLoading());
    EXPECT_FALSE(store.waveformSamples());
    EXPECT_EQ(samples.count(), samplesAtClose);
}

TEST(VideoStoreMediaTest, MissingOrCorruptFilesReportTheLoadFailure)
{
    QTemporaryDir dir;
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.mp4"));
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This file has content that is no video, while the next one has no bytes at all; both must
    // end in a failed load.
    file.write(QByteArray(4096, '\x17'));
    file.close();
    const QString empty = dir.filePath(QStringLiteral("empty.mp4"));
    // The temporary file object closes at the end of this statement and leaves an empty file
    // behind.
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    // Sound only, in an mp4 container: probes fine, but there is no picture.
    const QString soundOnly = dir.filePath(QStringLiteral("sound.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
                                   QStringLiteral("aac"), soundOnly}));
    const QString missing = dir.filePath(QStringLiteral("missing.mp4"));

    auto service = std::make_shared<VideoService>(MediaToolTestSupport::systemTools());
    VideoStore store(service, std::make_unique<FakePlayerBackend>());
    // The template around its one argument.
    const QStringList around =
        L10n::text(L10nKeys::Message::videoInfoLoadFailed, {QStringLiteral("\x01")}).split(QLatin1Char('\x01'));
    // The marker splits the translated sentence into the text before and after its argument. Both
    // parts must be there before they are used by index below.
    ASSERT_EQ(around.size(), 2);
    // The order matters at the end: the sound-only file comes last, and the check after the loop
    // reads the failure it leaves behind.
    for (const QString &path : {missing, corrupt, empty, soundOnly}) {
        EXPECT_EQ(AsyncTest::run(store.loadVideo(path)), VideoLoadOutcome::failed);
        EXPECT_FALSE(store.isLoading());
        EXPECT_TRUE(store.videoPath().isEmpty());
        ASSERT_TRUE(store.loadFailure()) << path.toStdString();
        EXPECT_EQ(store.loadFailure()->path, path);
        EXPECT_FALSE(store.loadFailure()->reason.isEmpty());
        ASSERT_TRUE(store.errorMessage()) << path.toStdString();
        EXPECT_FALSE(store.errorMessage()->isEmpty());
        EXPECT_TRUE(store.errorMessage()->startsWith(around[0]) && store.errorMessage()->endsWith(around[1]))
            << store.errorMessage()->toStdString();
        // Being longer than the two fixed parts together proves that a reason was put between
        // them, whatever the language.
        EXPECT_GT(store.errorMessage()->size(), around[0].size() + around[1].size());
        EXPECT_FALSE(store.videoInfo());
    }
    // The probe can read a file with sound only, so there is no probe error to quote, and the
    // general player message is the reason.
    EXPECT_EQ(store.loadFailure()->reason, L10n::text(L10nKeys::Message::playerLoadFailed));
    // The missing file is loaded once more because the store keeps only its latest failure, and
    // the loop ended with another one.
    AsyncTest::run(store.loadVideo(missing));
    EXPECT_EQ(store.loadFailure()->reason, KadrelError::sourceMissing(missing).message());
}
