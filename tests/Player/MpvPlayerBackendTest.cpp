#include "Player/MpvPlayerBackend.h"

#include "Player/MpvLibrary.h"

#include "Services/Video/VideoService.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "Views/Video/MpvSoftwareSurface.h"

#include <gtest/gtest.h>

#include <mpv/client.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

MpvPlayerBackend::Options headless()
{
    MpvPlayerBackend::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    return options;
}

// As the application's player: the picture goes to a surface's render context.
MpvPlayerBackend::Options forASurface()
{
    MpvPlayerBackend::Options options;
    options.audioOutput = QStringLiteral("null");
    return options;
}

QString mpvText(MpvPlayerBackend &player, const char *property)
{
    char *value = mpv_get_property_string(player.handle(), property);
    const QString text = value ? QString::fromUtf8(value) : QString();
    mpv_free(value);
    return text;
}

// One 10 s, 25 fps clip shared by the tests of this file.
class MpvPlayerBackendTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_clip = s_dir->filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(TestMedia::makeClip(s_clip, 10));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static QTemporaryDir *s_dir;
    static QString s_clip;
};

QTemporaryDir *MpvPlayerBackendTest::s_dir = nullptr;
QString MpvPlayerBackendTest::s_clip;

// At start-up the library is opened on a thread of its own while the first
// player is asked for: the player waits for it and starts (each test runs in a
// process of its own, so the library is not open yet here).
TEST(MpvLibrary, APlayerAskedForWhileTheLibraryOpensElsewhereStarts)
{
    MpvLibrary::loadInBackground();
    MpvPlayerBackend player(headless());
    ASSERT_NE(player.handle(), nullptr);
    EXPECT_EQ(mpvText(player, "pause"), QStringLiteral("yes"));
    EXPECT_TRUE(MpvLibrary::ensureLoaded());
}

TEST_F(MpvPlayerBackendTest, StoreOverMpvReadsTheDurationAndSeeksExactly)
{
    auto backend = std::make_unique<MpvPlayerBackend>(headless());
    ASSERT_TRUE(backend->isValid());
    MpvPlayerBackend *player = backend.get();
    VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()), std::move(backend));

    AsyncTest::run(store.loadVideo(s_clip));
    ASSERT_FALSE(store.errorMessage()) << store.errorMessage()->toStdString();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded(); }, 60000));
    EXPECT_NEAR(store.duration(), 10.0, 0.05);
    EXPECT_FALSE(store.isPlaying());

    // An exact seek lands on the frame and completes.
    std::optional<bool> finished;
    player->seek(VideoStore::ceilToGrid(4.0), PlayerBackend::SeekTolerance::exact, [&](bool ok) { finished = ok; });
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return finished.has_value(); }, 60000));
    EXPECT_TRUE(*finished);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return std::abs(player->currentTime() - 4.0) < 0.041; }, 60000))
        << player->currentTime();

    // Through the store: the seek completes and time reports follow again.
    store.seekTo(6.0);
    EXPECT_DOUBLE_EQ(store.currentTime(), 6.0);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return std::abs(player->currentTime() - 6.0) < 0.041; }, 60000));

    // Rotation reaches mpv.
    store.rotateClockwise();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return mpvText(*player, "video-rotate") == QLatin1String("90"); }, 60000));

    // Playing moves the playhead through the periodic reports.
    store.togglePlay();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store.currentTime() > 6.2; }, 60000)) << store.currentTime();
    store.togglePlay();
    EXPECT_FALSE(store.isPlaying());

    // Played to the end, the store stops by itself, so the next press plays.
    store.seekTo(9.5);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return std::abs(player->currentTime() - 9.5) < 0.041; }, 60000));
    store.togglePlay();
    EXPECT_TRUE(store.isPlaying());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store.isPlaying(); }, 60000)) << store.currentTime();
}

// Processes events for a while: for checking that nothing arrives.
void processEventsFor(int milliseconds)
{
    AsyncTest::waitUntil([] { return false; }, milliseconds);
}

// Waits until the player has sent no report for half a second and runs no
// report timer (a busy machine may deliver mpv's events of one jump late).
bool settles(MpvPlayerBackend &player, const QList<double> &reports)
{
    QElapsedTimer overall;
    overall.start();
    while (overall.elapsed() < 20000) {
        if (!AsyncTest::waitUntil([&] { return !player.isReportingTime(); }, 60000))
            return false;
        const qsizetype before = reports.size();
        processEventsFor(500);
        if (reports.size() == before && !player.isReportingTime())
            return true;
    }
    return false;
}

TEST_F(MpvPlayerBackendTest, ThePlayheadIsReportedWhileItMovesAndOnceAfterEachJump)
{
    MpvPlayerBackend player(headless());
    ASSERT_TRUE(player.isValid());
    QList<double> reports;
    QObject::connect(&player, &PlayerBackend::periodicTime, &player, [&](double seconds) { reports.append(seconds); });

    player.replaceCurrentItem(s_clip);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player.isItemLoaded(); }, 60000));
    // The opened item is reported, then the paused player rests: no timer
    // runs and no report comes (the old timer reported ten times a second).
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !reports.isEmpty(); }, 60000));
    ASSERT_TRUE(settles(player, reports)) << reports.size() << " reports while paused";
    EXPECT_NEAR(reports.last(), 0.0, 0.041);
    reports.clear();
    processEventsFor(600);
    EXPECT_FALSE(player.isReportingTime());
    EXPECT_TRUE(reports.isEmpty()) << reports.size() << " reports while paused";

    // A seek while paused is reported once, at its target.
    std::optional<bool> finished;
    player.seek(VideoStore::ceilToGrid(4.0), PlayerBackend::SeekTolerance::exact, [&](bool ok) { finished = ok; });
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return finished.has_value(); }, 60000));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !reports.isEmpty(); }, 60000));
    ASSERT_TRUE(settles(player, reports));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_NEAR(reports.first(), 4.0, 0.041);

    // Playing brings the regular reports back, moving forward.
    reports.clear();
    player.play();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return reports.size() >= 4; }, 60000)) << reports.size();
    EXPECT_TRUE(player.isReportingTime());
    EXPECT_TRUE(std::is_sorted(reports.cbegin(), reports.cend()));
    EXPECT_GT(reports.last(), reports.first());

    // Pausing ends them with a last report of where the picture stopped.
    player.pause();
    ASSERT_TRUE(settles(player, reports));
    EXPECT_DOUBLE_EQ(reports.last(), player.currentTime());

    // Reaching the end holds the last frame and stops the reports too.
    finished.reset();
    player.seek(VideoStore::ceilToGrid(9.5), PlayerBackend::SeekTolerance::exact, [&](bool ok) { finished = ok; });
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return finished.has_value(); }, 60000));
    player.play();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player.currentTime() > 9.8; }, 60000));
    ASSERT_TRUE(settles(player, reports));
    EXPECT_GT(reports.last(), 9.8);
}

TEST_F(MpvPlayerBackendTest, AProxyBesideTheVideoIsPlayed)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("talk.mp4"));
    ASSERT_TRUE(QFile::copy(s_clip, video));
    const QString proxy = VideoService::proxyVideoPath(video);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(proxy).path()));
    EXPECT_TRUE(proxy.endsWith(QStringLiteral("/kadrel-data/talk/talk_proxy.mp4")));
    ASSERT_TRUE(TestMedia::makeClip(proxy, 3));

    auto backend = std::make_unique<MpvPlayerBackend>(headless());
    MpvPlayerBackend *player = backend.get();
    VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()), std::move(backend));
    AsyncTest::run(store.loadVideo(video));
    EXPECT_TRUE(store.isUsingProxy());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded(); }, 60000));
    EXPECT_EQ(QFileInfo(mpvText(*player, "path")).canonicalFilePath(), QFileInfo(proxy).canonicalFilePath());

    store.switchToOriginalVideo();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player->isItemLoaded(); }, 60000));
    EXPECT_EQ(QFileInfo(mpvText(*player, "path")).canonicalFilePath(), QFileInfo(video).canonicalFilePath());
    EXPECT_NEAR(store.duration(), 10.0, 0.05);
}

TEST_F(MpvPlayerBackendTest, UnreadableItemsFailAndSeeksWithoutAnItemAreRefused)
{
    MpvPlayerBackend player(headless());
    std::optional<bool> refused;
    player.seek(600000, PlayerBackend::SeekTolerance::exact, [&](bool ok) { refused = ok; });
    EXPECT_FALSE(refused.has_value()); // never from inside seek()
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return refused.has_value(); }, 60000));
    EXPECT_FALSE(*refused);

    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.mp4"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, '\x11'));
    file.close();

    std::optional<PlayerBackend::ItemStatus> status;
    quint64 reported = 0;
    QObject::connect(&player, &PlayerBackend::itemStatusChanged, &player,
                     [&](quint64 item, PlayerBackend::ItemStatus s, double, const QString &) {
                         reported = item;
                         status = s;
                     });
    const quint64 item = player.replaceCurrentItem(junk);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return status.has_value(); }, 60000));
    EXPECT_EQ(reported, item);
    EXPECT_EQ(*status, PlayerBackend::ItemStatus::failed);
}

} // namespace

// A file whose sample table claims four billion frames (ffprobe reads it in
// milliseconds) opens as quickly as any, and the player ends at once after it.
TEST_F(MpvPlayerBackendTest, ADamagedSampleTableHoldsNeitherTheOpenNorTheQuit)
{
    QTemporaryDir dir;
    const QString crafted = dir.filePath(QStringLiteral("four-billion-frames.mp4"));
    ASSERT_TRUE(QFile::copy(s_clip, crafted));
    ASSERT_TRUE(TestMedia::overwriteInIndex(crafted, "stts", 8, 0xFFFFFFFFu));

    auto player = std::make_unique<MpvPlayerBackend>(headless());
    ASSERT_TRUE(player->isValid());
    std::optional<PlayerBackend::ItemStatus> status;
    QObject::connect(player.get(), &PlayerBackend::itemStatusChanged, player.get(),
                     [&](quint64, PlayerBackend::ItemStatus s, double, const QString &) { status = s; });
    QElapsedTimer opening;
    opening.start();
    player->replaceCurrentItem(crafted);
    // Generous for a busy machine; walking every claimed frame takes minutes.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return status.has_value(); }, 20000))
        << "not open after " << opening.elapsed() << " ms";
    EXPECT_EQ(*status, PlayerBackend::ItemStatus::readyToPlay);

    QElapsedTimer quitting;
    quitting.start();
    player.reset();
    EXPECT_LT(quitting.elapsed(), 10000) << "the player took " << quitting.elapsed() << " ms to end";
}

// A file opened before the picture has a surface (the window is still being
// built) is opened once the surface is there, and its picture is shown; mpv
// would otherwise fail the item for want of a render context.
TEST_F(MpvPlayerBackendTest, AFileOpenedBeforeTheSurfaceIsShownWhenItComes)
{
    MpvPlayerBackend player(forASurface());
    ASSERT_TRUE(player.isValid());
    QStringList failures;
    QObject::connect(&player, &PlayerBackend::itemStatusChanged, &player,
                     [&](quint64, PlayerBackend::ItemStatus status, double, const QString &error) {
                         if (status == PlayerBackend::ItemStatus::failed)
                             failures.append(error);
                     });

    const quint64 item = player.replaceCurrentItem(s_clip);
    EXPECT_NE(item, 0u);
    EXPECT_TRUE(player.isWaitingForRenderer());

    MpvSoftwareSurface surface(&player);
    surface.resize(320, 180);
    surface.show();
    EXPECT_FALSE(player.isWaitingForRenderer());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return player.isItemLoaded() && surface.renderedFrames() > 0; }, 60000))
        << failures.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(player.currentItem(), item);

    // Closing the item drops a file still waiting for a surface.
    MpvPlayerBackend waiting(forASurface());
    waiting.replaceCurrentItem(s_clip);
    waiting.replaceCurrentItem(std::nullopt);
    EXPECT_FALSE(waiting.isWaitingForRenderer());
}

namespace {

// What a listener that connects late (as the player store does) hears of an item.
struct Reports {
    QList<PlayerBackend::ItemStatus> statuses;
    QList<QPair<QSize, int>> pictures;
    QStringList failures;

    void listen(MpvPlayerBackend &player, quint64 &item)
    {
        QObject::connect(&player, &PlayerBackend::itemStatusChanged, &player,
                         [this, &item](quint64 of, PlayerBackend::ItemStatus status, double, const QString &error) {
                             if (of != item)
                                 return;
                             statuses.append(status);
                             if (status == PlayerBackend::ItemStatus::failed)
                                 failures.append(error);
                         });
        QObject::connect(&player, &PlayerBackend::pictureSizeKnown, &player,
                         [this, &item](quint64 of, QSize size, int rotation) {
                             if (of == item)
                                 pictures.append({size, rotation});
                         });
    }
    int ready() const { return int(statuses.count(PlayerBackend::ItemStatus::readyToPlay)); }
};

} // namespace

// The picture's size and the file's own rotation are reported as soon as mpv
// has read the file, before it is ready to play, even while the file waits
// for a surface.
TEST_F(MpvPlayerBackendTest, ThePicturesSizeAndRotationComeBeforeTheSurface)
{
    const QString turned = s_dir->filePath(QStringLiteral("turned.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-i", s_clip, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned}));
    MpvPlayerBackend player(forASurface());
    ASSERT_TRUE(player.isValid());
    quint64 item = 0;
    Reports reports;
    reports.listen(player, item);

    item = player.replaceCurrentItem(turned);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !reports.pictures.isEmpty(); }, 60000));
    EXPECT_TRUE(player.isWaitingForRenderer());
    EXPECT_EQ(reports.ready(), 0) << "held before any decoder runs";
    EXPECT_EQ(reports.pictures.first().first, QSize(320, 240));
    EXPECT_EQ(reports.pictures.first().second % 180, 90);
    EXPECT_TRUE(reports.failures.isEmpty()) << reports.failures.join(QLatin1Char(' ')).toStdString();
}

// A file opened ahead (at start-up, before the player store exists) is taken
// over by the store's request for the same file: the same item, not a second
// opening, and the reports given before the store listened are given again.
TEST_F(MpvPlayerBackendTest, AFileOpenedAheadIsTakenOverWithItsReports)
{
    struct Case {
        const char *name;
        bool needsSurface; // the file waits for it, read but not loaded
    };
    for (const Case &c : {Case{"held for the surface", true}, Case{"loaded without a picture", false}}) {
        SCOPED_TRACE(c.name);
        MpvPlayerBackend player(c.needsSurface ? forASurface() : headless());
        ASSERT_TRUE(player.isValid());
        quint64 early = 0;
        Reports before;
        before.listen(player, early);
        early = player.openAhead(s_clip);
        ASSERT_NE(early, 0u);
        ASSERT_TRUE(AsyncTest::waitUntil(
            [&] { return c.needsSurface ? !before.pictures.isEmpty() : player.isItemLoaded(); }, 60000));

        quint64 item = 0;
        Reports after;
        after.listen(player, item);
        item = player.replaceCurrentItem(s_clip);
        EXPECT_EQ(item, early);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !after.pictures.isEmpty(); }, 60000));
        EXPECT_EQ(after.pictures.first().first, QSize(320, 240));

        std::unique_ptr<MpvSoftwareSurface> surface;
        if (c.needsSurface) {
            EXPECT_EQ(after.ready(), 0);
            surface = std::make_unique<MpvSoftwareSurface>(&player);
            surface->resize(320, 240);
            surface->show();
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return surface->renderedFrames() > 0 && player.isItemLoaded(); },
                                             60000));
        }
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return after.ready() > 0; }, 60000));
        EXPECT_EQ(after.ready(), 1);
        EXPECT_EQ(before.ready(), c.needsSurface ? 1 : 2) << "loaded once, its report given again";
        EXPECT_TRUE(after.failures.isEmpty()) << after.failures.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(player.currentItem(), early);
    }
}

// mpv opens a file and decodes its first picture while the interface thread
// is busy (at start-up it builds the window meanwhile): nothing on the way to
// the first picture waits for that thread, a surface's render context aside.
TEST_F(MpvPlayerBackendTest, AFileOpensWhileTheInterfaceThreadIsBusy)
{
    struct Case {
        const char *name;
        bool surfaceFirst; // the render context exists before the file is opened
    };
    for (const Case &c : {Case{"without a picture", false}, Case{"for a surface that exists", true}}) {
        SCOPED_TRACE(c.name);
        MpvPlayerBackend player(c.surfaceFirst ? forASurface() : headless());
        ASSERT_TRUE(player.isValid());
        std::unique_ptr<MpvSoftwareSurface> surface;
        if (c.surfaceFirst) {
            surface = std::make_unique<MpvSoftwareSurface>(&player);
            surface->resize(320, 240);
        }
        player.openAhead(s_clip);
        // No event is handled here: the thread stays busy until mpv has
        // made its video output for the file's first picture.
        QElapsedTimer waited;
        waited.start();
        int configured = 0;
        while (waited.elapsed() < 30000) {
            if (mpv_get_property(player.handle(), "vo-configured", MPV_FORMAT_FLAG, &configured) >= 0 && configured)
                break;
            QThread::msleep(5);
        }
        EXPECT_TRUE(configured) << "mpv waited for the interface thread";
        // The reports come once the thread is free again.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return player.isItemLoaded(); }, 60000));
    }
}

// A file waiting for the surface gives way to the next one asked for, or to
// none; mpv is never left stuck on it.
TEST_F(MpvPlayerBackendTest, AFileWaitingForTheSurfaceGivesWayToTheNext)
{
    const QString other = s_dir->filePath(QStringLiteral("other.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(other, 4));
    MpvPlayerBackend player(forASurface());
    ASSERT_TRUE(player.isValid());
    quint64 item = 0;
    Reports reports;
    reports.listen(player, item);

    const auto waitUntilHeld = [&] {
        return AsyncTest::waitUntil([&] { return !reports.pictures.isEmpty(); }, 60000);
    };
    item = player.openAhead(s_clip);
    ASSERT_TRUE(waitUntilHeld());
    EXPECT_EQ(player.replaceCurrentItem(std::nullopt), 0u);
    reports = {};
    item = player.replaceCurrentItem(s_clip);
    ASSERT_TRUE(waitUntilHeld());
    reports = {};
    item = player.replaceCurrentItem(other);
    ASSERT_TRUE(waitUntilHeld());
    // Replaced again before mpv had read it: the one in between goes on and ends.
    reports = {};
    item = player.replaceCurrentItem(s_clip);
    item = player.replaceCurrentItem(other);
    ASSERT_TRUE(waitUntilHeld());

    MpvSoftwareSurface surface(&player);
    surface.resize(320, 240);
    surface.show();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return reports.ready() > 0 && surface.renderedFrames() > 0; }, 60000));
    double duration = 0;
    ASSERT_GE(mpv_get_property(player.handle(), "duration", MPV_FORMAT_DOUBLE, &duration), 0);
    EXPECT_NEAR(duration, 4, 0.1) << "the last file asked for is the one open";
    EXPECT_TRUE(reports.failures.isEmpty()) << reports.failures.join(QLatin1Char(' ')).toStdString();
}
