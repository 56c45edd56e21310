/*
 * Drives AppQuitCoordinator through its quit, window-close and signal entry points with fake
 * stores and checks when the application may end. A quit first tries to write unsaved edits, then
 * asks about remote recognition, and ends either by answering the pending quit or by making a new
 * request. Harness ties this together: its hooks count the outcomes and queue delayed actions on a
 * clock that moves only when a test calls advance. The signal test uses the real KeptEdits record
 * on disk, so it removes that file before and after.
 */
#include "App/AppQuitCoordinator.h"

#include "Stores/KeptEdits.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QScopeGuard>

#include <chrono>

namespace {

// Cancelling is only counted; `recognizing` stays as the test set it. The coordinator therefore
// has to end by its own timer and gets no sign here that the work has stopped.
class FakeSubtitleStore : public QObject, public RecognitionQuitGuard
{
public:
    bool recognizing = false;
    // Empty means that a recognition runs without a session, which must not lead to a question.
    std::optional<RecognitionBackend> backend;
    int cancels = 0;

    bool isRecognizing() const override { return recognizing; }
    std::optional<RecognitionBackend> sessionBackend() const override { return backend; }
    void beginCancelForQuit() override { ++cancels; }
};

// Stands in for the batch in the same way. An empty backend with `running` set is a batch that
// does no remote recognition, such as the proxy case in the table below.
class FakeBatchStore : public QObject, public BatchQuitGuard
{
public:
    bool running = false;
    std::optional<RecognitionBackend> backend;
    int cancels = 0;

    bool isRunning() const override { return running; }
    std::optional<RecognitionBackend> currentRunBackend() const override { return backend; }
    void cancelForQuit() override { ++cancels; }
};

// Edits some of which the disk refuses while `full`.
class FakeUnsaved : public QObject, public UnsavedEdits
{
public:
    bool full = false;
    int writes = 0;
    int discards = 0;
    // Doubles as the fake disk's state: an edit counts as unwritten for as long as it is listed
    // here.
    QList<Item> pending;

    QList<Item> unsavedEdits() const override { return pending; }
    void retryUnsaved() override {}
    // With room on the disk the list is emptied and the result is true. While `full` is set, the
    // listed items stay and each gets a reason carrying the attempt number, so the second attempt
    // reads "full, try 2". That lets a test tell a renewed question from an old one. An empty list
    // gives true even when full.
    bool saveAllNow() override
    {
        ++writes;
        if (!full)
            pending.clear();
        for (Item &item : pending)
            item.reason = QStringLiteral("full, try %1").arg(writes);
        return pending.isEmpty();
    }
    void discardUnsaved() override
    {
        ++discards;
        pending.clear();
    }
    QList<Content> unsavedContents() const override
    {
        QList<Content> contents;
        // The bytes are made from the item's path, so a kept entry can be matched to the edit it
        // came from: "/c/config.json" gives {"kept": "/c/config.json"} and a line break.
        for (const Item &item : pending)
            contents.append({item, "{\"kept\": \"" + item.path.toUtf8() + "\"}\n"});
        return contents;
    }
    // Never notifies, so the coordinator learns of changes to `pending` only by asking again.
    QMetaObject::Connection observeUnsaved(QObject *, std::function<void()>) override { return {}; }
};

// A coordinator with recording hooks and a virtual clock.
struct Harness {
    // Declared before the fakes and so destroyed after them: the coordinator has to cope with its
    // attached stores going first.
    AppQuitCoordinator coordinator;
    FakeSubtitleStore subtitles;
    FakeBatchStore batch;
    FakeUnsaved unsaved;
    int replies = 0;
    int requests = 0;
    int broughtForward = 0;
    std::chrono::milliseconds now{0};
    // `due` is a point on the virtual clock, not a remaining delay, so entries need no update when
    // time moves.
    struct Pending {
        std::chrono::milliseconds due;
        std::function<void()> action;
    };
    std::vector<Pending> pending;

    Harness()
    {
        AppQuitCoordinator::Hooks hooks;
        // Answers a quit that was told "later". requestTerminate is the other way to end, used
        // when no such quit is waiting.
        hooks.replyTerminate = [this] { ++replies; };
        hooks.requestTerminate = [this] {
            // Calls back into the coordinator from inside its own hook. The decision to quit must
            // already be recorded by then; otherwise this inner call would ask again and not
            // return `now`.
            ++requests;
            // A new request comes back through the guard, as the application's does.
            EXPECT_EQ(coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::now);
        };
        hooks.bringToFront = [this] { ++broughtForward; };
        hooks.schedule = [this](std::chrono::milliseconds delay, QObject *, std::function<void()> action) {
            pending.push_back({now + delay, std::move(action)});
        };
        coordinator.setHooks(std::move(hooks));
        coordinator.attach(&subtitles, &batch);
        coordinator.attachUnsaved(&unsaved);
    }
    // Cut points a full disk refused are waiting to be written.
    void unsavedCutPoints()
    {
        // From here on saveAllNow fails until a test clears `full`, so setting only `pending`
        // would not hold a quit.
        unsaved.full = true;
        unsaved.pending = {{UnsavedEdits::Kind::project, QStringLiteral("/v/kadrel-data/clip/project.json"),
                            QStringLiteral("The disk is full.")}};
    }

    // Moves the clock first, then runs what has become due. An action due exactly now runs as
    // well: one scheduled at 0 for 1200 ms waits at 1199 and runs at 1200. The action is moved out
    // before its entry is erased, because erasing destroys the stored function, and it runs once
    // since the entry is gone.
    void advance(std::chrono::milliseconds by)
    {
        now += by;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due <= now) {
                auto action = std::move(it->action);
                it = pending.erase(it);
                action();
            } else {
                ++it;
            }
        }
    }
    // Sums both ways of ending, for checks where only the number of endings matters.
    int ended() const { return replies + requests; }
};

} // namespace

TEST(AppQuitCoordinatorTest, AsksOnlyWhileRemoteWorkRuns)
{
    // `asked` is the backend the question should name, or empty when the quit should pass unasked.
    // The other fields are copied straight into the two fakes.
    struct Case {
        const char *name;
        bool recognizing;
        std::optional<RecognitionBackend> session;
        bool batchRunning;
        std::optional<RecognitionBackend> batchBackend;
        std::optional<RecognitionBackend> asked;
    };
    const Case cases[] = {
        {"idle", false, std::nullopt, false, std::nullopt, std::nullopt},
        {"cloud recognition", true, RecognitionBackend::cloud, false, std::nullopt, RecognitionBackend::cloud},
        {"doubao recognition", true, RecognitionBackend::doubao, false, std::nullopt, RecognitionBackend::doubao},
        {"on-device recognition", true, RecognitionBackend::appleSpeech, false, std::nullopt, std::nullopt},
        {"recognition without session", true, std::nullopt, false, std::nullopt, std::nullopt},
        // A running recognition decides alone, even with a remote batch running.
        {"on-device recognition hides batch", true, RecognitionBackend::appleSpeech, true, RecognitionBackend::cloud,
         std::nullopt},
        {"remote batch", false, std::nullopt, true, RecognitionBackend::doubao, RecognitionBackend::doubao},
        {"proxy batch", false, std::nullopt, true, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.subtitles.recognizing = c.recognizing;
        h.subtitles.backend = c.session;
        h.batch.running = c.batchRunning;
        h.batch.backend = c.batchBackend;
        const auto reply = h.coordinator.handleApplicationTerminate();
        // One table column gives three expectations: a named backend means the reply is `later`,
        // the question shows that backend and the window comes forward once; an empty one means
        // `now`, no question and no window change.
        EXPECT_EQ(reply, c.asked ? AppQuitCoordinator::TerminateReply::later : AppQuitCoordinator::TerminateReply::now);
        EXPECT_EQ(h.coordinator.confirmBackend(), c.asked);
        EXPECT_EQ(h.broughtForward, c.asked ? 1 : 0);

        // A fresh harness is needed because the call above may have left a question open, and an
        // open question alone keeps the window from closing.
        Harness w;
        w.subtitles.recognizing = c.recognizing;
        w.subtitles.backend = c.session;
        w.batch.running = c.batchRunning;
        w.batch.backend = c.batchBackend;
        EXPECT_EQ(w.coordinator.interceptWindowClose(), c.asked.has_value());
    }
}

// The first quit is left waiting with `later`, so continuing has to answer that one instead of
// asking for another.
TEST(AppQuitCoordinatorTest, ContinueEndsAtOnceAndAnswersThePendingQuit)
{
    Harness h;
    h.subtitles.recognizing = true;
    h.subtitles.backend = RecognitionBackend::cloud;
    EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
    // A second quit while asking opens no second question.
    EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
    EXPECT_EQ(h.broughtForward, 1);

    h.coordinator.continueAndQuit();
    EXPECT_EQ(h.replies, 1);
    EXPECT_EQ(h.requests, 0);
    // Continuing leaves the remote work alone; only cancelAndQuit may cancel it.
    EXPECT_EQ(h.subtitles.cancels, 0);
    EXPECT_FALSE(h.coordinator.confirmBackend());
    // From now on everything passes.
    EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::now);
    // The recognition still runs at this point, so only the remembered choice lets the window
    // close.
    EXPECT_FALSE(h.coordinator.interceptWindowClose());
}

// A window close has no waiting quit to answer. The event was simply refused, so the choice has to
// start a termination of its own.
TEST(AppQuitCoordinatorTest, CloseButtonAsksAndTheChoiceQuitsWithANewRequest)
{
    Harness h;
    h.subtitles.recognizing = true;
    h.subtitles.backend = RecognitionBackend::doubao;
    EXPECT_TRUE(h.coordinator.interceptWindowClose());
    EXPECT_TRUE(h.coordinator.interceptWindowClose()); // still asking: the window stays
    h.coordinator.continueAndQuit();
    EXPECT_EQ(h.replies, 0);
    EXPECT_EQ(h.requests, 1);
}

// The latest attempt decides how the application ends. The quit is waiting for a reply, but the
// window close that follows replaces it, so the choice makes a new request and sends no reply.
TEST(AppQuitCoordinatorTest, CloseAfterQuitDropsThePendingReply)
{
    Harness h;
    h.batch.running = true;
    h.batch.backend = RecognitionBackend::cloud;
    EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
    EXPECT_TRUE(h.coordinator.interceptWindowClose());
    h.coordinator.continueAndQuit();
    EXPECT_EQ(h.replies, 0);
    EXPECT_EQ(h.requests, 1);
}

TEST(AppQuitCoordinatorTest, CancelAndQuitCancelsThenEndsAfterTheGracePeriod)
{
    using namespace std::chrono_literals;
    Harness h;
    h.subtitles.recognizing = true;
    h.subtitles.backend = RecognitionBackend::cloud;
    ASSERT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);

    // Closes the question at once and asks the store to cancel, but the end itself is only
    // scheduled, which gives the cancellation time to go out.
    h.coordinator.cancelAndQuit();
    EXPECT_EQ(h.subtitles.cancels, 1);
    EXPECT_FALSE(h.coordinator.confirmBackend());
    h.advance(1000ms);
    EXPECT_EQ(h.ended(), 0);
    // 1000 ms and 199 ms make 1199 ms, one short of the grace period; the single millisecond after
    // it reaches 1200 ms.
    h.advance(199ms);
    EXPECT_EQ(h.ended(), 0);
    h.advance(1ms); // 1.2 s after the choice
    EXPECT_EQ(h.replies, 1);
    EXPECT_EQ(h.requests, 0);
    // Running far past the deadline shows that no second timer is left to end the application
    // again.
    h.advance(10s);
    EXPECT_EQ(h.ended(), 1);
}

// The target of the cancellation is chosen from what runs at the time of the answer, not from what
// the question was about. With both running, only the batch is cancelled.
TEST(AppQuitCoordinatorTest, CancelPrefersTheRunningBatch)
{
    Harness h;
    h.subtitles.recognizing = false;
    h.batch.running = true;
    h.batch.backend = RecognitionBackend::doubao;
    ASSERT_TRUE(h.coordinator.interceptWindowClose());
    // The recognition starts while asking; the batch still wins.
    h.subtitles.recognizing = true;
    h.subtitles.backend = RecognitionBackend::cloud;
    h.coordinator.cancelAndQuit();
    EXPECT_EQ(h.batch.cancels, 1);
    EXPECT_EQ(h.subtitles.cancels, 0);
    // Advancing by exactly the grace period is enough, because an action due at the current time
    // runs. The question came from a window close, so the end is a request.
    h.advance(AppQuitCoordinator::cancelGracePeriod);
    EXPECT_EQ(h.requests, 1);
}

TEST(AppQuitCoordinatorTest, ChoicesWithoutAQuestionAndGoneStoresDoNothing)
{
    Harness h;
    // Neither choice may do anything unless a question is open; a stray call would otherwise end
    // the application.
    h.coordinator.continueAndQuit();
    h.coordinator.cancelAndQuit();
    // Well past the 1.2 s grace period, so a wrongly scheduled end would have run by now.
    h.advance(std::chrono::seconds(5));
    EXPECT_EQ(h.ended(), 0);

    AppQuitCoordinator coordinator;
    {
        // Would lead to a question if it were still there. It is destroyed at the end of the
        // block, so the coordinator has to notice that and treat the recognition as absent, not
        // read through a dangling pointer.
        FakeSubtitleStore gone;
        gone.recognizing = true;
        gone.backend = RecognitionBackend::cloud;
        coordinator.attach(&gone, nullptr);
    }
    EXPECT_EQ(coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::now);
}

// Every quit writes what is not on disk first; edits the disk still refuses
// hold it and are named, and only the user's answer ends the wait: try again
// (quits once written, else asks anew with the new reasons), quit without
// them (given up), or keep working (nothing ends, and the next quit asks again).
TEST(AppQuitCoordinatorTest, EditsThatCannotBeWrittenHoldTheQuitUntilTheUserAnswers)
{
    {
        SCOPED_TRACE("everything written");
        Harness h;
        // `full` stays false, so the first write clears the list and the quit passes without a
        // question.
        h.unsaved.pending = {{UnsavedEdits::Kind::settings, QStringLiteral("/c/config.json"), QStringLiteral("x")}};
        EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::now);
        EXPECT_EQ(h.unsaved.writes, 1);
        EXPECT_FALSE(h.coordinator.unsavedQuestion());
    }
    {
        SCOPED_TRACE("try again");
        Harness h;
        h.unsavedCutPoints();
        EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
        ASSERT_TRUE(h.coordinator.unsavedQuestion());
        ASSERT_EQ(h.coordinator.unsavedQuestion()->size(), 1);
        EXPECT_EQ(h.coordinator.unsavedQuestion()->front().path, QStringLiteral("/v/kadrel-data/clip/project.json"));
        EXPECT_EQ(h.broughtForward, 1);
        // Asked once, however often the user presses Ctrl+Q meanwhile.
        EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
        // The repeated quit made no second write attempt: while a question is open, only the
        // user's answer starts one.
        EXPECT_EQ(h.unsaved.writes, 1);
        // The second write fails too. The question stays open but has to carry the new reason,
        // which is how the user sees that the attempt was made.
        h.coordinator.retrySaveAndQuit();
        EXPECT_EQ(h.ended(), 0);
        ASSERT_TRUE(h.coordinator.unsavedQuestion());
        EXPECT_EQ(h.coordinator.unsavedQuestion()->front().reason, QStringLiteral("full, try 2"));
        h.unsaved.full = false; // space freed
        h.coordinator.retrySaveAndQuit();
        EXPECT_FALSE(h.coordinator.unsavedQuestion());
        // The quit from the start of this block is still the one being answered, even after a
        // failed retry in between.
        EXPECT_EQ(h.replies, 1);
        EXPECT_EQ(h.unsaved.discards, 0);
    }
    {
        SCOPED_TRACE("quit without saving");
        Harness h;
        h.unsavedCutPoints();
        // The window close goes through the same write as a quit, and the refused edit keeps the
        // window open.
        EXPECT_TRUE(h.coordinator.interceptWindowClose());
        h.coordinator.quitWithoutSaving();
        EXPECT_EQ(h.unsaved.discards, 1);
        EXPECT_EQ(h.requests, 1);
    }
    {
        SCOPED_TRACE("keep working");
        Harness h;
        h.unsavedCutPoints();
        EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
        // Drops the question and the intention to quit, but not the edits, so they can still be
        // written later.
        h.coordinator.keepRunning();
        EXPECT_FALSE(h.coordinator.unsavedQuestion());
        EXPECT_EQ(h.ended(), 0);
        EXPECT_EQ(h.unsaved.discards, 0);
        EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
        // One write per quit: keeping the application running must not make the next quit skip the
        // attempt or reuse the old answer.
        EXPECT_EQ(h.unsaved.writes, 2);
        EXPECT_TRUE(h.coordinator.unsavedQuestion());
    }
    {
        SCOPED_TRACE("unsaved edits, then the remote question");
        Harness h;
        h.unsavedCutPoints();
        h.subtitles.recognizing = true;
        h.subtitles.backend = RecognitionBackend::cloud;
        EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
        EXPECT_TRUE(h.coordinator.unsavedQuestion());
        // One question at a time, with unsaved edits first. The remote work is not mentioned until
        // they are settled.
        EXPECT_FALSE(h.coordinator.confirmBackend());
        // Giving up the edits answers only the first question. The coordinator then checks the
        // remote work and opens the second one instead of ending.
        h.coordinator.quitWithoutSaving();
        EXPECT_EQ(h.coordinator.confirmBackend(), RecognitionBackend::cloud);
        EXPECT_EQ(h.ended(), 0);
        h.coordinator.continueAndQuit();
        EXPECT_EQ(h.replies, 1);
    }
    {
        SCOPED_TRACE("the remote question, then edits the end could not write");
        Harness h;
        h.subtitles.recognizing = true;
        h.subtitles.backend = RecognitionBackend::doubao;
        EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
        EXPECT_TRUE(h.coordinator.confirmBackend());
        // The run finished meanwhile with a result the disk refused.
        h.unsavedCutPoints();
        // The edits are checked again right before the end, because the work that went on during
        // the question may have produced new ones. Quitting on the earlier check alone would lose
        // them.
        h.coordinator.continueAndQuit();
        EXPECT_EQ(h.ended(), 0);
        ASSERT_TRUE(h.coordinator.unsavedQuestion());
        h.unsaved.full = false;
        // The answer about the remote work is remembered across the second question, so a
        // successful write leads directly to the end although the recognition still runs.
        h.coordinator.retrySaveAndQuit();
        // Not asked about the remote work a second time.
        EXPECT_FALSE(h.coordinator.confirmBackend());
        EXPECT_EQ(h.replies, 1);
    }
}

// A termination signal (a logout, a service manager's stop) asks nobody: the
// SIGKILL that follows would end a question unanswered and the edits with it.
// What can be written is written; what cannot is kept in the application's
// folder for the next start, given up in the store only once kept, and the
// application ends, whether a question was open or not, however often the
// signal comes.
TEST(AppQuitCoordinatorTest, ASignalEndsTheAppAndKeepsWhatCannotBeWritten)
{
    // The record is a real file outside the test's fakes, and one left from an earlier run would
    // add to the entry counts. The scope guard removes it even when an assertion leaves the test
    // early.
    QFile::remove(KeptEdits::recordPath());
    const auto clean = qScopeGuard([] { QFile::remove(KeptEdits::recordPath()); });
    // The record is deliberately kept between the two rounds. The second round keeps the same path
    // again and still expects one entry, so an entry for a known path must be replaced, not
    // appended.
    for (const bool askedFirst : {false, true}) {
        SCOPED_TRACE(askedFirst ? "while the quit asks" : "no question open");
        Harness h;
        h.unsavedCutPoints();
        if (askedFirst) {
            EXPECT_EQ(h.coordinator.handleApplicationTerminate(), AppQuitCoordinator::TerminateReply::later);
            ASSERT_TRUE(h.coordinator.unsavedQuestion());
        }
        h.coordinator.quitOnSignal();
        EXPECT_FALSE(h.coordinator.unsavedQuestion());
        // Using the sum lets one check serve both rounds, whether the end answers a waiting quit
        // or makes a new request.
        EXPECT_EQ(h.ended(), 1);
        // Discarding is counted, but the order shows in the entry below: its bytes come from the
        // pending list, which discarding empties, so they had to be taken first.
        EXPECT_EQ(h.unsaved.discards, 1);
        const QList<KeptEdits::Entry> kept = KeptEdits::entries();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].kind, UnsavedEdits::Kind::project);
        EXPECT_EQ(kept[0].path, QStringLiteral("/v/kadrel-data/clip/project.json"));
        EXPECT_EQ(kept[0].bytes, QByteArray("{\"kept\": \"/v/kadrel-data/clip/project.json\"}\n"));
        // A second signal finds nothing left to keep and ends again.
        h.coordinator.quitOnSignal();
        EXPECT_EQ(KeptEdits::entries().size(), 1);
    }
    {
        SCOPED_TRACE("everything written");
        // Removes the entry the loop left, so that the checks below speak only for this block.
        QFile::remove(KeptEdits::recordPath());
        Harness h;
        h.unsaved.pending = {{UnsavedEdits::Kind::settings, QStringLiteral("/c/config.json"), QStringLiteral("x")}};
        h.coordinator.quitOnSignal();
        EXPECT_EQ(h.ended(), 1);
        // A successful write leaves nothing to give up, so the store must not be told to discard.
        EXPECT_EQ(h.unsaved.discards, 0);
        EXPECT_TRUE(KeptEdits::entries().isEmpty());
        // Not even an empty record may be created when there is nothing to keep.
        EXPECT_FALSE(QFile::exists(KeptEdits::recordPath()));
    }
}
