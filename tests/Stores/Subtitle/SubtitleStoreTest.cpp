/*
 * Checks how subtitle cues are looked up by time, and how a subtitle store loads, shows, marks,
 * imports, exports and copies the subtitles of the open video. The lookup tests compare the
 * timeline with a plain walk over the same list. The store tests work on real files in a temporary
 * folder, with a fake player and a recording project repository around the store. Documents reach
 * the store from disk through an asynchronous check or load, or directly through
 * applyImportedDocument. Document cues count in milliseconds and the player in seconds, so 1500 in
 * a cue is 1.5 at the playhead.
 */
#include "Models/KadrelError.h"
#include "Models/Subtitle/SubtitleCueTimeline.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleExporter.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "support/AsyncTest.h"
#include "support/CutPointStoreFakes.h"
#include "support/InMemoryCredentialStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QtConcurrent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The text doubles as the id, so cues with the same text would share an id. A speaker passed as an
// empty string still gives the cue a speaker, one with an empty id; nullopt, the default, leaves
// it without one.
SubtitleCue cue(qint64 startMs, qint64 endMs, const QString &text, std::optional<QString> speaker = std::nullopt)
{
    SubtitleCue c;
    c.id = text;
    c.startMs = startMs;
    c.endMs = endMs;
    c.text = text;
    if (speaker) {
        SubtitleSpeaker s;
        s.id = *speaker;
        c.speaker = s;
    }
    return c;
}

SubtitleDocument documentOf(std::vector<SubtitleCue> cues)
{
    SubtitleDocument d;
    d.cues = std::move(cues);
    return d;
}

// Gives each item its place in the list as its id, read from the size before the item is appended.
// That makes the id from firstCueAt comparable with the index from indexAt.
std::vector<SubtitleItem> itemsOf(const std::vector<std::pair<double, double>> &spans)
{
    std::vector<SubtitleItem> items;
    for (const auto &[start, end] : spans) {
        SubtitleItem item;
        item.id = int(items.size());
        item.startTime = start;
        item.endTime = end;
        items.push_back(item);
    }
    return items;
}

// The plain walk the lookup table must agree with.
int firstCueAt(const std::vector<SubtitleItem> &items, double t)
{
    // Both ends count as inside, and list order decides between cues that cover the same time. A
    // span that ends before it starts can match no time, and a NaN fails the comparisons, so both
    // fall through to -1.
    for (const SubtitleItem &item : items)
        if (t >= item.startTime && t <= item.endTime)
            return item.id;
    return -1;
}

// Spans are start and end in seconds; expected is a position in that list, or -1 when no cue
// covers the time.
struct LookupCase {
    const char *name;
    std::vector<std::pair<double, double>> spans;
    double time;
    int expected;
};

// Each row also runs through the plain walk, so a wrong expectation shows up as a fault of the row
// and not of the timeline. The rows pin the tie rules: with spans 1-2 and 2-3, time 2.0 belongs to
// both and gives 0, while 2.01 is past the first end and gives 1. With 3-4 and 1-10, time 6.0 must
// find the long cue again after the inner one has ended.
TEST(SubtitleCueTimelineTest, AnswersLikeAWalkThroughTheList)
{
    const std::vector<LookupCase> cases = {
        {"empty list", {}, 1.0, -1},
        {"before the first cue", {{1, 2}}, 0.5, -1},
        {"on the first cue's start", {{1, 2}}, 1.0, 0},
        {"on a cue's end", {{1, 2}}, 2.0, 0},
        {"after the last cue", {{1, 2}}, 2.5, -1},
        {"in a gap", {{1, 2}, {3, 4}}, 2.5, -1},
        {"touching cues: the earlier wins", {{1, 2}, {2, 3}}, 2.0, 0},
        {"just after the touch", {{1, 2}, {2, 3}}, 2.01, 1},
        {"overlap: the first in the list wins", {{1, 5}, {2, 3}}, 2.5, 0},
        {"overlap listed late first", {{2, 3}, {1, 5}}, 2.5, 0},
        {"out of order, later listed covers", {{5, 6}, {1, 2}}, 1.5, 1},
        {"long cue resumes after an inner one", {{3, 4}, {1, 10}}, 6.0, 1},
        {"inverted cue never matches", {{3, 1}}, 2.0, -1},
        {"zero-length cue on its instant", {{2, 2}}, 2.0, 0},
        {"not a number", {{0, 10}}, std::nan(""), -1},
    };
    for (const LookupCase &c : cases) {
        const std::vector<SubtitleItem> items = itemsOf(c.spans);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubtitleCueTimeline(items).indexAt(c.time), c.expected);
        EXPECT_EQ(firstCueAt(items, c.time), c.expected) << "the case itself is wrong";
    }
}

TEST(SubtitleCueTimelineTest, AgreesWithTheWalkOnRandomOverlappingLists)
{
    // The fixed seed gives the same lists on each run, so a failure can be reproduced from the
    // round and time in its message.
    QRandomGenerator random(23);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::pair<double, double>> spans;
        const int count = random.bounded(1, 40);
        for (int i = 0; i < count; ++i) {
            const double start = random.bounded(0, 60) / 2.0;
            // Lengths run from -1 to 5.5 seconds, which mixes inverted and zero-length cues in
            // with the overlapping ones. A start of 10 with a draw of -2 gives the span 10 to 9,
            // which no time may match.
            spans.emplace_back(start, start + random.bounded(-2, 12) / 2.0);
        }
        const std::vector<SubtitleItem> items = itemsOf(spans);
        const SubtitleCueTimeline timeline(items);
        // Times run from -1 to 40, past the latest possible end of 29.5 + 5.5 = 35. Two steps in
        // three land on the half-second grid where cues start and end, and the third is moved off
        // it: step 4 gives 2.0, step 3 gives 1.75. Halves and quarters are exact in binary, so
        // rounding cannot blur the edges.
        for (int step = -2; step <= 80; ++step) {
            const double t = step / 2.0 + ((step % 3 == 0) ? 0.25 : 0.0);
            ASSERT_EQ(timeline.indexAt(t), firstCueAt(items, t)) << "round " << round << " t " << t;
        }
    }
}

// Starts each test with video A open and no subtitles loaded. Project saves wait on a virtual
// clock, so a test decides when the save delay ends by advancing it.
class SubtitleStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock = std::make_shared<VirtualClock>();
        projects = std::make_shared<RecordingRepository>();
        projects->clock = clock;
        videoA = folder.filePath(QStringLiteral("clip A.mp4"));
        videoB = folder.filePath(QStringLiteral("clip B.mp4"));
        touch(videoA);
        touch(videoB);
        player.path = videoA;
        player.length = 100;
        cuts = std::make_unique<CutPointStore>(&player, projects);
        cuts->setSaveDelayTimer(std::make_unique<VirtualSaveDelayTimer>(clock));
        ConfigStore::Options options;
        options.folder = folder.filePath(QStringLiteral("config"));
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        config = std::make_unique<ConfigStore>(std::move(options));
        store = std::make_unique<SubtitleStore>(repository);
        // The store gets plain pointers, so the objects behind them have to exist for as long as
        // it uses them. The link to the cut points is made in both directions, which is possible
        // only once both stores exist.
        store->attach(&player, cuts.get(), config.get());
        cuts->attachSubtitleStore(store.get());
    }

    // Creates an empty file, or empties an existing one. A failed ASSERT returns only from this
    // function: the caller goes on, but the test is already marked as failed.
    static void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The path is changed first so that both resets run with the new video in place; neither of
    // them is given a path.
    void openVideo(const QString &path)
    {
        player.path = path;
        cuts->resetState();
        store->resetState();
    }

    // A project save still on its way would write after the temporary folder
    // is gone and leave the data folder behind in its place.
    void TearDown() override
    {
        AsyncTest::waitUntil([&] { return projects->finished == projects->writes.size(); });
    }

    // Declared first so that it is destroyed last, after the stores that work on files inside it.
    // The store, declared last, goes before the player, cuts and config it was attached to.
    QTemporaryDir folder;
    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<RecordingRepository> projects;
    std::shared_ptr<SubtitleDocumentRepository> repository = std::make_shared<SubtitleDocumentRepository>();
    QString videoA;
    QString videoB;
    FakePlayback player;
    std::unique_ptr<CutPointStore> cuts;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<SubtitleStore> store;
};

TEST_F(SubtitleStoreTest, LoadsTheOpenVideosDocumentAndEmptiesOnAChangeOfVideo)
{
    repository->save(documentOf({cue(0, 1000, "a1"), cue(1000, 2000, "a2")}), videoA);
    EXPECT_TRUE(AsyncTest::run(store->checkSubtitleFile()));
    EXPECT_TRUE(store->subtitleFileExists());
    ASSERT_TRUE(store->subtitleDocument());
    ASSERT_EQ(store->displayList().size(), 2u);
    EXPECT_EQ(store->displayList()[1].text, QStringLiteral("a2"));

    // The switch alone must empty the store, before any new check has run; otherwise A's cues
    // would show over B.
    openVideo(videoB);
    EXPECT_FALSE(store->subtitleDocument());
    EXPECT_FALSE(store->subtitleFileExists());
    EXPECT_TRUE(store->displayList().empty());
    // B has no stored subtitles. That is a normal state and not a failure, so the check answers
    // false and leaves no load error.
    EXPECT_FALSE(AsyncTest::run(store->checkSubtitleFile()));
    EXPECT_FALSE(store->subtitleDocument());
    EXPECT_FALSE(store->subtitleLoadError());
}

// Resets the store while a check for A is still outstanding, then lets the check finish. In the
// first round the path stays the same, so comparing paths is not enough and the reset itself must
// make the answer stale. Otherwise a late answer would put old cues back into a store that was
// just emptied.
TEST_F(SubtitleStoreTest, DropsALoadThatEndsAfterTheVideoChanged)
{
    repository->save(documentOf({cue(0, 1000, "from A")}), videoA);
    QSignalSpy dropped(store.get(), &SubtitleStore::staleResultDropped);

    // Reset with the same path still open (a reopen), and a real switch.
    for (bool switchPath : {false, true}) {
        SCOPED_TRACE(switchPath ? "another video" : "same path, new generation");
        player.path = videoA;
        store->resetState();
        // Hold the worker so the check's answer comes only after the reset.
        QSemaphore release;
        auto holdWorker = [&release]() { release.acquire(); };
        QFuture<void> held = QtConcurrent::run(store->workerPool(), std::move(holdWorker));
        // A QCoro task starts running at the call, not when it is awaited, so the check begins for
        // A, before the path change and the reset below.
        QCoro::Task<bool> checking = store->checkSubtitleFile();
        if (switchPath)
            player.path = videoB;
        store->resetState();
        // The worker must be let go before the check is awaited; in the other order the check
        // could not finish.
        release.release();
        EXPECT_FALSE(AsyncTest::run(std::move(checking)));
        // The worker's lambda refers to release, a local of this round, so the round must not end
        // before the worker is done with it.
        held.waitForFinished();
        EXPECT_FALSE(store->subtitleDocument());
        EXPECT_FALSE(store->subtitleFileExists());
    }
    // One drop for each round. A check that merely failed would leave the store empty as well, so
    // the signal is what shows that the answer was discarded as stale.
    EXPECT_EQ(dropped.size(), 2);
}

TEST_F(SubtitleStoreTest, AFailedReloadKeepsTheShownDocument)
{
    repository->save(documentOf({cue(0, 1000, "kept")}), videoA);
    AsyncTest::run(store->checkSubtitleFile());
    QFile file(SubtitleDocumentRepository::subtitlePath(videoA));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Well-formed JSON with a foreign schema: it parses, but must be refused as a subtitle
    // document.
    file.write(R"({"schema":"someone.else/9"})");
    file.close();

    // The failure is reported through subtitleLoadError, and the earlier document stays in memory
    // beside the error.
    AsyncTest::run(store->loadSubtitles());
    ASSERT_TRUE(store->subtitleLoadError());
    ASSERT_TRUE(store->subtitleDocument());
    EXPECT_EQ(store->subtitleDocument()->cues[0].text, QStringLiteral("kept"));

    repository->save(documentOf({cue(0, 1000, "fixed")}), videoA);
    AsyncTest::run(store->loadSubtitles());
    EXPECT_FALSE(store->subtitleLoadError());
    EXPECT_EQ(store->subtitleDocument()->cues[0].text, QStringLiteral("fixed"));
}

TEST_F(SubtitleStoreTest, CurrentCueFollowsThePlayheadAndNotifiesOnlyOnChange)
{
    store->applyImportedDocument(documentOf({cue(1000, 2000, "one"), cue(1500, 3000, "two"), cue(4000, 5000, "three")}));
    QSignalSpy textChanges(store.get(), &CurrentSubtitleSource::currentSubtitleChanged);
    QSignalSpy indexChanges(store.get(), &SubtitleStore::lastHighlightedIndexChanged);
    struct Step {
        double time;
        int index;
        const char *text;
    };
    // At 1.8 and 2.0 the first two cues overlap and the first listed wins; at 2.5 it has ended and
    // the second is left. 3.5 lies in the gap between 3.0 and 4.0, and 4.0 is already inside the
    // third cue because starts are inclusive.
    const std::vector<Step> steps = {{1.2, 0, "one"}, {1.8, 0, "one"}, {2.0, 0, "one"}, {2.5, 1, "two"},
                                     {3.5, -1, ""},   {4.0, 2, "three"}, {5.5, -1, ""}};
    for (const Step &s : steps) {
        player.time = s.time;
        store->updateCurrentSubtitle();
        EXPECT_EQ(store->lastHighlightedIndex(), s.index) << s.time;
        EXPECT_EQ(store->currentSubtitleIndex(), s.index) << s.time;
        EXPECT_EQ(store->currentSubtitle(), QString::fromUtf8(s.text)) << s.time;
    }
    EXPECT_EQ(textChanges.size(), 5); // one, two, "", three, ""
    // The index goes 0, 1, -1, 2, -1: five changes in seven steps. The updates at 1.8 and 2.0 stay
    // on cue 0 and must emit nothing.
    EXPECT_EQ(indexChanges.size(), 5);
}

TEST_F(SubtitleStoreTest, DisplayListIsMadeOncePerDocument)
{
    store->applyImportedDocument(documentOf({cue(0, 1000, "first")}));
    // The address of the storage serves as the list's identity. It is compared only before the
    // next import, since replacing the document may free that storage.
    const SubtitleItem *before = store->displayList().data();
    const quint64 revision = store->documentRevision();
    store->updateCurrentSubtitle();
    EXPECT_EQ(store->displayList().data(), before) << "reads must not rebuild the list";
    EXPECT_EQ(store->documentRevision(), revision);

    store->applyImportedDocument(documentOf({cue(0, 1000, "second"), cue(2000, 3000, "third")}));
    EXPECT_GT(store->documentRevision(), revision);
    ASSERT_EQ(store->displayList().size(), 2u);
    EXPECT_EQ(store->displayList()[0].text, QStringLiteral("second"));
    // The search index follows the new document, and matching ignores case: THIRD finds third at
    // position 1.
    EXPECT_EQ(store->searchIndex().matches(QStringLiteral("THIRD")), std::vector<int>{1});
    player.time = 2.5;
    store->updateCurrentSubtitle();
    EXPECT_EQ(store->currentSubtitle(), QStringLiteral("third"));
}

TEST_F(SubtitleStoreTest, PointsOfInterestToggleAndAreSavedWithTheProject)
{
    // Cue n starts at n milliseconds and lasts one, so valid cue numbers run from 0 to 9.
    store->applyImportedDocument(documentOf({cue(0, 1, "0"), cue(1, 2, "1"), cue(2, 3, "2"), cue(3, 4, "3"),
                                             cue(4, 5, "4"), cue(5, 6, "5"), cue(6, 7, "6"), cue(7, 8, "7"),
                                             cue(8, 9, "8"), cue(9, 10, "9")}));
    // Toggled as 5, 2, 9 but read back as 2, 5, 9: the marks are kept in ascending order.
    for (int i : {5, 2, 9})
        store->toggleSubtitlePointOfInterest(i);
    EXPECT_EQ(store->subtitlePointsOfInterest(), (QList<qint64>{2, 5, 9}));
    store->toggleSubtitlePointOfInterest(5);
    store->toggleSubtitlePointOfInterest(10); // one past the end: ignored
    EXPECT_EQ(store->subtitlePointsOfInterest(), (QList<qint64>{2, 9}));

    // Ends the save delay. The save itself finishes asynchronously, hence the wait, which also
    // asks for a non-empty list: before a save has begun, finished == size already holds as 0 ==
    // 0.
    clock->advance(1000);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return projects->finished == projects->writes.size() && !projects->writes.isEmpty(); }));
    EXPECT_EQ(projects->writes.last().record.subtitlePointsOfInterest, (QList<qint64>{2, 9}));
    EXPECT_EQ(projects->writes.last().videoPath, videoA);

    // Removal takes a position in the list of marks, not a cue number. The list is 2, 9, so
    // position 2 does not exist although cue 2 is marked, and position 0 drops cue 2.
    store->removeSubtitlePointOfInterest(2); // no such position
    store->removeSubtitlePointOfInterest(0);
    EXPECT_EQ(store->subtitlePointsOfInterest(), (QList<qint64>{9}));
    store->goToSubtitlePointOfInterest(0);
    // Position 0 is now cue 9, which starts at 9 ms, or 0.009 seconds for the player.
    EXPECT_DOUBLE_EQ(player.time, 0.009);
    EXPECT_TRUE(store->subtitleSkip());
}

TEST_F(SubtitleStoreTest, MarksFromTheProjectAreTrimmedToTheLoadedCues)
{
    repository->save(documentOf({cue(0, 1, "0"), cue(1, 2, "1"), cue(2, 3, "2"), cue(3, 4, "3"), cue(4, 5, "4")}), videoA);
    // The marks are set before the cues are loaded, so their range can be checked only once the
    // document is there. With five cues, 10 is out of range and goes; the doubled 3 is in range
    // and both copies stay.
    store->setSubtitlePointsOfInterest({3, 3, 10});
    AsyncTest::run(store->checkSubtitleFile());
    EXPECT_EQ(store->subtitlePointsOfInterest(), (QList<qint64>{3, 3}));
}

TEST_F(SubtitleStoreTest, AnImportAsksFirstWheneverItWouldReplaceTheVideosSubtitles)
{
    EXPECT_FALSE(store->importReplacesSubtitles()) << "a video without subtitles";
    store->applyImportedDocument(documentOf({}));
    EXPECT_FALSE(store->importReplacesSubtitles()) << "a document without cues";
    store->applyImportedDocument(documentOf({cue(0, 1000, "kept"), cue(1000, 2000, "kept too")}));
    EXPECT_TRUE(store->importReplacesSubtitles()) << "cues without marks";
    store->toggleSubtitlePointOfInterest(0);
    EXPECT_TRUE(store->importReplacesSubtitles()) << "marked cues";

    // A stored document not shown (not readable) is the user's too.
    openVideo(videoB);
    // Opening a file for writing does not create its folder, so the folder is made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(SubtitleDocumentRepository::subtitlePath(videoB)).absolutePath()));
    QFile file(SubtitleDocumentRepository::subtitlePath(videoB));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    // The check answers whether a file exists, so it is true even though decoding fails. A missing
    // document with a load error must still ask, or an import would overwrite the unreadable file
    // without a word.
    EXPECT_TRUE(AsyncTest::run(store->checkSubtitleFile()));
    ASSERT_FALSE(store->subtitleDocument());
    ASSERT_TRUE(store->subtitleLoadError());
    EXPECT_TRUE(store->importReplacesSubtitles());
}

TEST_F(SubtitleStoreTest, ImportIsCommittedOnlyWithoutErrorsAndClearsTheMarks)
{
    const QString srt = folder.filePath(QStringLiteral("in.srt"));
    {
        // The inner scope closes the file, which flushes it before prepareImport reads it.
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:01,000 --> 00:00:02,500\nHello <there>\n\n2\n00:00:03,000 --> 00:00:04,000\nSecond\n");
    }
    store->applyImportedDocument(documentOf({cue(0, 1000, "old"), cue(1000, 2000, "old2")}));
    store->toggleSubtitlePointOfInterest(1);

    SubtitleImportPreparation prepared = AsyncTest::run(store->prepareImport(srt));
    EXPECT_EQ(prepared.report.cueCount, 2);
    EXPECT_TRUE(prepared.report.canImport());

    // One issue of severity error is enough to make the commit throw, and no file may be left
    // behind by the refusal. The issue is added to a copy, so the good preparation stays usable
    // for the next commit.
    SubtitleImportPreparation broken = prepared;
    broken.report.issues.push_back({QUuid::createUuid(), SubtitleImportIssue::Severity::error, QStringLiteral("bad")});
    EXPECT_THROW(AsyncTest::run(store->commitImport(broken)), KadrelError);
    EXPECT_FALSE(QFile::exists(SubtitleDocumentRepository::subtitlePath(videoA)));

    // The commit returns the number of cues. The mark at position 1 referred to old2 and would
    // point at an unrelated cue if it outlived the replacement.
    EXPECT_EQ(AsyncTest::run(store->commitImport(prepared)), 2);
    EXPECT_TRUE(QFile::exists(SubtitleDocumentRepository::subtitlePath(videoA)));
    EXPECT_TRUE(store->subtitleFileExists());
    EXPECT_EQ(store->displayList()[0].text, QStringLiteral("Hello <there>"));
    EXPECT_TRUE(store->subtitlePointsOfInterest().isEmpty());

    // A review made for A is never saved into B's folder.
    openVideo(videoB);
    // The preparation is unchanged and free of errors, so the mismatch of video is the reason for
    // this refusal.
    EXPECT_THROW(AsyncTest::run(store->commitImport(prepared)), KadrelError);
    EXPECT_FALSE(QFile::exists(SubtitleDocumentRepository::subtitlePath(videoB)));
}

TEST_F(SubtitleStoreTest, ExportsTheThreeFormats)
{
    // With no document there is nothing to write, and the throw must not leave an empty file
    // behind.
    EXPECT_THROW(store->exportSubtitles(SubtitleExportFormat::srt, folder.filePath(QStringLiteral("none.srt"))),
                 KadrelError);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("none.srt"))));

    const SubtitleDocument doc = documentOf({cue(1000, 2500, "Hello"), cue(3000, 4000, "World")});
    store->applyImportedDocument(doc);
    struct Case {
        SubtitleExportFormat format;
        const char *file;
        const char *expectedStart;
    };
    for (const Case &c : {Case{SubtitleExportFormat::srt, "out.srt", "1\n00:00:01,000 --> 00:00:02,500\nHello"},
                          Case{SubtitleExportFormat::vtt, "out.vtt", "WEBVTT"},
                          Case{SubtitleExportFormat::canonicalJSON, "out.json", "{"}}) {
        const QString path = folder.filePath(QString::fromUtf8(c.file));
        store->exportSubtitles(c.format, path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const QByteArray bytes = f.readAll();
        // SRT is compared up to its first text, VTT and JSON only by their opening. JSON is also
        // decoded below and must give back equal cues.
        EXPECT_TRUE(bytes.startsWith(c.expectedStart)) << c.file << bytes.left(60).constData();
        if (c.format == SubtitleExportFormat::canonicalJSON) {
            EXPECT_EQ(SubtitleDocument::decode(bytes).cues, doc.cues);
        }
    }
}

TEST_F(SubtitleStoreTest, CopiesPlainTextThroughTheInterfaceHook)
{
    QStringList clipboard;
    // Each list entry is one text the store handed over. A refused copy must not call the hook, or
    // it would replace what the user had copied.
    store->setClipboardWriter([&](const QString &text) { clipboard.append(text); });
    EXPECT_FALSE(store->copySubtitlesToClipboard(SubtitleCopyMode::textOnly));
    EXPECT_TRUE(clipboard.isEmpty());

    // Three speaker states: named, present but empty, and absent. The tags in the first text must
    // come through unchanged.
    store->applyImportedDocument(documentOf({cue(0, 1, "<b>one</b>", QStringLiteral("Ann")), cue(1, 2, "two", QString()),
                                             cue(2, 3, "three")}));
    EXPECT_TRUE(store->copySubtitlesToClipboard(SubtitleCopyMode::textOnly));
    EXPECT_TRUE(store->copySubtitlesToClipboard(SubtitleCopyMode::withSpeaker));
    ASSERT_EQ(clipboard.size(), 2);
    EXPECT_EQ(clipboard[0], QStringLiteral("<b>one</b>\ntwo\nthree"));
    const QStringList lines = clipboard[1].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Ann")) && lines[0].contains(QStringLiteral("<b>one</b>"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("two")); // an empty speaker name copies the plain line
    store->applyImportedDocument(documentOf({}));
    // Comparing QStrings does not tell null from empty, so either passes here.
    EXPECT_EQ(store->copySubtitles(SubtitleCopyMode::textOnly), QString());
}

TEST_F(SubtitleStoreTest, OverlayStyleLivesInTheConfiguration)
{
    QSignalSpy changes(store.get(), &SubtitleStore::overlayStyleChanged);
    store->setSubtitleFontSize(28);
    store->setSubtitleColor(QStringLiteral("yellow"));
    store->setOnlySegmentSubtitle(true);
    // Read back from the configuration itself, so a setter has to write through and not just
    // change the store.
    EXPECT_EQ(config->subtitleSettings().subtitleFontSize, 28);
    EXPECT_EQ(store->overlayStyle().subtitleColor, QStringLiteral("yellow"));
    EXPECT_TRUE(store->overlayStyle().onlySegmentSubtitle);
    EXPECT_EQ(changes.size(), 3);

    SubtitleStore alone(repository);
    alone.setSubtitleFontSize(30);
    // Without attach there is no configuration to write to, so the setter has no effect and the
    // style reads as the defaults.
    EXPECT_EQ(alone.overlayStyle(), SubtitleSettings{});
}

TEST_F(SubtitleStoreTest, AnswersNothingRunningToTheCancelGateAndQuitGuard)
{
    bool ran = false;
    // With nothing running, the gate answers true and calls the continuation before it returns, so
    // ran can be checked at once.
    EXPECT_TRUE(store->requestCancelForVideoSwitch([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(static_cast<RecognitionQuitGuard *>(store.get())->isRecognizing());
    EXPECT_FALSE(store->sessionBackend());
}

} // namespace
