/*
 * Drives BatchStore through its window steps and its runs, with fake operations in place of real
 * work. The fixture's tests fill a temporary folder, open a video from it, and set up the fake
 * before start(): what it skips, fails, reports, asks or holds. Runs are asynchronous, so a gate
 * stops the fake at a named file; the test waits until `heldAt` reports that file, acts on the
 * store, and then opens the gate or cancels. Results are read from the item statuses, the summary
 * and what the fake recorded.
 */
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nRuntime.h"
#include "Models/LocalizedDomain.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/ToastStore.h"
#include "support/AsyncTest.h"
#include "support/FakeBatchOperation.h"
#include "support/PlayerStoreFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Kind = BatchItemStatus::Kind;

class BatchStoreTest : public ::testing::Test, public PlayerStoreFixture
{
protected:
    // Two operations are registered so that a test can tell that the first one is selected by
    // default. The store is attached before any test calls open(), which needs the open video.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeVideoStore();
        operation = std::make_shared<FakeBatchOperation>(QStringLiteral("first"));
        second = std::make_shared<FakeBatchOperation>(QStringLiteral("second"));
        batch = std::make_unique<BatchStore>(QList<std::shared_ptr<BatchOperation>>{operation, second});
        batch->attach(store.get());
        batch->attach(&toasts);
        batch->setBringToFront([this] { ++broughtToFront; });
    }

    // The content is only filler, since the fake operation decodes nothing; the size matters to
    // the listing. The file is closed on return, so its bytes are on disk before the caller lists
    // the folder.
    QString touch(const QString &name, qint64 size = 3)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }

    // A folder of `count` videos "v1.mp4" … with the first one open; the batch window opened on it.
    void openFolderOf(int count)
    {
        for (int i = 1; i <= count; ++i)
            touch(QStringLiteral("v%1.mp4").arg(i));
        // Has to come before open(), which lists the folder of the open video and stays closed
        // without one. The clip need not be real, because its length is passed in.
        loadProbedVideo(path(QStringLiteral("v1.mp4")), 10);
        batch->open();
        // In a helper this ASSERT ends only the helper; the calling test goes on with its failure
        // recorded.
        ASSERT_EQ(batch->files().size(), count);
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // A path without a status gives the default one, so use this only where an entry is expected.
    Kind kindOf(const QString &name) const { return batch->itemStatuses().value(path(name)).kind(); }

    bool waitFinished() { return AsyncTest::waitUntil([this] { return batch->isFinished(); }, 30000); }

    QTemporaryDir dir;
    ToastStore toasts;
    std::shared_ptr<FakeBatchOperation> operation;
    std::shared_ptr<FakeBatchOperation> second;
    // Declared after the toasts and the operations, so it is destroyed before them.
    std::unique_ptr<BatchStore> batch;
    int broughtToFront = 0;
};

TEST_F(BatchStoreTest, OpenListsTheVideosOfTheOpenVideosFolderAllSelected)
{
    // The names test the filter. A.mov is empty and c.M4V has its extension in capitals, and both
    // must be listed. The hidden file, the text file and the folder named d.mp4 must not.
    touch(QStringLiteral("b.mp4"), 10);
    touch(QStringLiteral("Z.mp4"), 1);
    touch(QStringLiteral("A.mov"), 0);
    touch(QStringLiteral("c.M4V"));
    touch(QStringLiteral(".hidden.mp4"));
    touch(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d.mp4")));
    loadProbedVideo(path(QStringLiteral("b.mp4")), 10);

    batch->open();

    QStringList names;
    for (const BatchFileItem &file : batch->files())
        names.append(file.fileName);
    // An order by character code would put Z.mp4 ahead of b.mp4, because capitals sort before
    // small letters.
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.mov"), QStringLiteral("b.mp4"), QStringLiteral("c.M4V"),
                                  QStringLiteral("Z.mp4")}))
        << "without regard to case";
    EXPECT_EQ(batch->files().at(0).fileSize, 0);
    EXPECT_EQ(batch->files().at(1).fileSize, 10);
    EXPECT_EQ(batch->files().at(1).filePath, path(QStringLiteral("b.mp4")));
    EXPECT_EQ(batch->selectedFilePaths().size(), 4);
    EXPECT_EQ(batch->batchFiles(), batch->files());
    EXPECT_EQ(batch->directoryPath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(batch->isWindowPresented());
    EXPECT_EQ(batch->step(), BatchStep::selectFiles);
    EXPECT_EQ(batch->selectedOperationID(), QStringLiteral("first"));
}

// A name that is not valid UTF-8 cannot be reached through a decoded path: the
// file is listed with that reason, never selected, and never handed to a run.
TEST_F(BatchStoreTest, AFileWhoseNameIsNotUtf8IsListedButNeverProcessed)
{
    touch(QStringLiteral("b.mp4"));
    touch(QStringLiteral("notes.txt"));
    // Each high byte stands alone, which UTF-8 does not allow. The letter or dot after each escape
    // is not a hex digit, so the escape ends where it should. The third file checks that an
    // undecodable name is still filtered by its extension.
    const struct {
        QByteArray rawName;
        bool video;
    } raws[] = {{"caf\xe9.mp4", true}, {"d\xe9j\xe0.MOV", true}, {"n\xf6te.txt", false}};
    // The temporary folder cannot remove names it cannot decode.
    const auto removeRaws = qScopeGuard([&] {
        // Runs on every way out of the test, including the early return of a failed ASSERT. A file
        // that was not created yet only makes unlink fail, which does no harm.
        for (const auto &raw : raws)
            ::unlink((QFile::encodeName(dir.path()) + '/' + raw.rawName).constData());
    });
    for (const auto &raw : raws) {
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + raw.rawName;
        // Uses the system call because QFile takes a QString, which cannot carry these bytes.
        // O_EXCL makes the call fail if the name already exists.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << raw.rawName.toStdString();
        ASSERT_EQ(::write(fd, "12345", 5), 5);
        ::close(fd);
        // Guards the premise of the test: if decoding and encoding gave the same bytes back, the
        // name would be reachable and the checks below would prove nothing.
        ASSERT_NE(QFile::encodeName(QFile::decodeName(raw.rawName)), raw.rawName) << "the name must not round-trip";
    }
    loadProbedVideo(path(QStringLiteral("b.mp4")), 10);

    batch->open();

    QStringList unreadable;
    for (const BatchFileItem &file : batch->files()) {
        if (file.unreadableName) {
            unreadable.append(file.fileName);
            EXPECT_EQ(file.fileSize, 5) << "its size is read through its real name";
        }
    }
    ASSERT_EQ(batch->files().size(), 3) << "the two videos of unreadable names are listed, the text file is not";
    EXPECT_EQ(unreadable.size(), 2);
    EXPECT_EQ(batch->selectedFilePaths(), QSet<QString>{path(QStringLiteral("b.mp4"))});
    // Tries both ways of selecting, one file at a time and all at once; neither may let an
    // unreadable name into the set.
    for (const BatchFileItem &file : batch->files())
        batch->setSelected(file.filePath, true);
    batch->selectAll();
    EXPECT_EQ(batch->selectedFilePaths(), QSet<QString>{path(QStringLiteral("b.mp4"))});

    batch->goToOperationSelection();
    batch->start();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(operation->executed, QStringList{QStringLiteral("b.mp4")});
    // The unreadable files get no status at all, not even a skipped one, so they do not count in
    // the run.
    EXPECT_EQ(batch->itemStatuses().size(), 1);
}

TEST_F(BatchStoreTest, SelectionAndStepsFollowTheirRules)
{
    batch->open(); // no video open: stays closed
    EXPECT_FALSE(batch->isWindowPresented());
    openFolderOf(3);
    batch->deselectAll();
    batch->goToOperationSelection();
    EXPECT_EQ(batch->step(), BatchStep::selectFiles) << "nothing selected";
    batch->setSelected(QStringLiteral("/elsewhere/x.mp4"), true);
    EXPECT_TRUE(batch->batchFiles().isEmpty()) << "a path outside the list changes the set only";
    batch->setSelected(path(QStringLiteral("v2.mp4")), true);
    ASSERT_EQ(batch->batchFiles().size(), 1);
    batch->goToOperationSelection();
    EXPECT_EQ(batch->step(), BatchStep::chooseOperation);
    // An unknown ID is accepted but resolves to no operation. start() must then do nothing, even
    // with a file selected.
    batch->setSelectedOperationID(QStringLiteral("nope"));
    EXPECT_EQ(batch->selectedBatchOperation(), nullptr);
    batch->start(); // no such operation: nothing happens
    EXPECT_FALSE(batch->isRunning());
    batch->backToFileSelection();
    EXPECT_EQ(batch->step(), BatchStep::selectFiles);
    batch->selectAll();
    EXPECT_EQ(batch->batchFiles().size(), 3);
    batch->revealWindow();
    batch->hideToBackground();
    EXPECT_TRUE(batch->isWindowPresented()) << "both do nothing without a run";
    batch->handleSheetDismissed();
    EXPECT_FALSE(batch->isWindowPresented());
    EXPECT_TRUE(batch->files().isEmpty()) << "dismissing an idle window resets the store";
}

TEST_F(BatchStoreTest, CancellingDuringTheThirdOfFiveFilesEndsTwoOneTwo)
{
    openFolderOf(5);
    // This gate is never opened: cancelling alone has to end the file that is being held.
    auto gate = operation->hold(QStringLiteral("v3.mp4"));
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return operation->heldAt == QStringLiteral("v3.mp4"); }));
    EXPECT_TRUE(batch->isRunning());
    EXPECT_EQ(batch->step(), BatchStep::execute);
    EXPECT_EQ(batch->currentRunningFile()->fileName, QStringLiteral("v3.mp4"));

    batch->cancel(); // no cancel context: cancelled at once, without a question
    EXPECT_FALSE(batch->pendingCancelMessage());
    ASSERT_TRUE(waitFinished());

    // v1 and v2 completed, v3 was cancelled while held, and v4 and v5 never started: 2 + 1 + 2 =
    // 5, which leaves nothing remaining.
    const BatchTaskSummary s = batch->summary();
    EXPECT_EQ(s.total, 5);
    EXPECT_EQ(s.completed, 2);
    EXPECT_EQ(s.cancelled, 1);
    EXPECT_EQ(s.notStarted, 2);
    EXPECT_EQ(s.remaining, 0);
    EXPECT_EQ(kindOf(QStringLiteral("v3.mp4")), Kind::cancelled);
    EXPECT_EQ(kindOf(QStringLiteral("v5.mp4")), Kind::notStarted);
    // v3 counts as executed although it was cancelled, because the fake had already been entered
    // for it.
    EXPECT_EQ(operation->executed.size(), 3);
    EXPECT_FALSE(batch->isRunning());
    EXPECT_FALSE(batch->cancelledBackend()) << "nothing remote was cancelled";
    const double elapsed = *batch->elapsedSeconds();
    EXPECT_EQ(*batch->elapsedSeconds(), elapsed) << "fixed once the run ended";
}

TEST_F(BatchStoreTest, RunRecordsSkipsFailuresAndProgress)
{
    openFolderOf(4);
    operation->skip.insert(QStringLiteral("v1.mp4"), QStringLiteral("already there"));
    operation->failures.insert(QStringLiteral("v2.mp4"), QStringLiteral("disk full"));
    operation->fractions.insert(QStringLiteral("v3.mp4"), {0.25, 1.4});
    auto gate = operation->hold(QStringLiteral("v3.mp4"));
    QList<double> seen;
    // Connected before start() so that the first running status is caught. The signal also comes
    // for changes to other files and while v3 is still pending, hence the check for a running
    // status.
    QObject::connect(batch.get(), &BatchStore::itemStatusesChanged, batch.get(), [&] {
        const BatchItemStatus status = batch->itemStatuses().value(path(QStringLiteral("v3.mp4")));
        if (status.is(Kind::running))
            seen.append(status.progress());
    });
    batch->start();
    // Holds right after start() without waiting: when no readiness gate is set, the run begins
    // within the call.
    EXPECT_EQ(operation->begun, 1);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return operation->heldAt == QStringLiteral("v3.mp4"); }));
    // The leading 0.0 is the status v3 gets when it starts, before the operation reports anything.
    EXPECT_EQ(seen, (QList<double>{0.0, 0.25, 1.4})) << "fractions are stored as reported";
    // 1 skipped + 1 failed + v3 at 1.4 (counts 1) + v4 pending, over 4.
    EXPECT_DOUBLE_EQ(batch->overallProgress(), 0.75);
    // The status keeps 1.4 as it is; the limit to 100% is applied only when the text is made.
    EXPECT_EQ(batch->indicatorProgressText(1.4), QStringLiteral("100%"));
    gate->open();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(batch->itemStatuses().value(path(QStringLiteral("v1.mp4"))),
              BatchItemStatus::skipped(QStringLiteral("already there")));
    EXPECT_EQ(batch->itemStatuses().value(path(QStringLiteral("v2.mp4"))),
              BatchItemStatus::failed(QStringLiteral("disk full")));
    EXPECT_EQ(kindOf(QStringLiteral("v4.mp4")), Kind::completed) << "a failure does not stop the run";
    // v1 is absent because a skipped file is not handed to the operation. v2 is present because it
    // failed while being executed.
    EXPECT_EQ(operation->executed, (QStringList{QStringLiteral("v2.mp4"), QStringLiteral("v3.mp4"),
                                                QStringLiteral("v4.mp4")}));
    EXPECT_DOUBLE_EQ(batch->overallProgress(), 1.0);
    EXPECT_EQ(broughtToFront, 0) << "the window was shown";
}

TEST_F(BatchStoreTest, AllSkippedEndsAtOnce)
{
    openFolderOf(2);
    operation->skip.insert(QStringLiteral("v1.mp4"), QStringLiteral("x"));
    operation->skip.insert(QStringLiteral("v2.mp4"), QStringLiteral("y"));
    // Keeps the readiness check waiting, so the second start() arrives while the first is still
    // undecided.
    auto readiness = std::make_shared<BatchTestGate>();
    operation->readinessGate = readiness;
    batch->start();
    batch->start(); // a second start while the check waits does nothing
    readiness->open();
    ASSERT_TRUE(waitFinished());
    // The run begins once even though it has no file to execute, so `begun` counts runs and not
    // files.
    EXPECT_EQ(operation->begun, 1);
    EXPECT_EQ(batch->summary().skipped, 2);
    EXPECT_EQ(batch->summary().completed, 0);
    EXPECT_DOUBLE_EQ(batch->overallProgress(), 1.0);
    EXPECT_TRUE(operation->executed.isEmpty());
}

TEST_F(BatchStoreTest, ARunEndingInTheBackgroundShowsItsWindowAgain)
{
    openFolderOf(1);
    auto gate = operation->hold(QStringLiteral("v1.mp4"));
    batch->start();
    // The run must really be at work before the window is dismissed, because dismissing an idle
    // window resets the store.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !operation->heldAt.isEmpty(); }));
    batch->handleSheetDismissed(); // dismissing a running batch hides it
    EXPECT_FALSE(batch->isWindowPresented());
    EXPECT_TRUE(batch->isRunning());
    batch->open(); // shows it again without reading the folder
    EXPECT_TRUE(batch->isWindowPresented());
    // The status is still there, so showing the window again did not reset the run.
    EXPECT_EQ(batch->itemStatuses().size(), 1);
    batch->hideToBackground();
    gate->open();
    ASSERT_TRUE(waitFinished());
    EXPECT_TRUE(batch->isWindowPresented());
    // Only the end of the run brings the window forward; the open() above showed it without
    // calling the callback.
    EXPECT_EQ(broughtToFront, 1);
}

TEST_F(BatchStoreTest, ReadinessErrorIsAWarningToastAndNoRun)
{
    openFolderOf(1);
    // A readiness text stands for a refusal: it reaches the user as a toast and the operation is
    // not begun.
    operation->readiness = QStringLiteral("Busy elsewhere");
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return toasts.message().has_value(); }));
    EXPECT_EQ(*toasts.message(), QStringLiteral("Busy elsewhere"));
    EXPECT_EQ(toasts.kind(), ToastKind::warning);
    EXPECT_FALSE(batch->isRunning());
    EXPECT_EQ(operation->begun, 0);
}

TEST_F(BatchStoreTest, ClosingWhileTheReadinessCheckWaitsDropsThatStart)
{
    openFolderOf(1);
    auto readiness = std::make_shared<BatchTestGate>();
    operation->readinessGate = readiness;
    batch->start();
    // Closes the window while the check is still held at its gate, so the check finishes for a
    // start that no longer counts.
    batch->close();
    readiness->open();
    QCoreApplication::processEvents(); // the check resumes, finds its start dropped
    EXPECT_FALSE(batch->isRunning());
    EXPECT_FALSE(batch->pendingConfirmation());
    EXPECT_EQ(operation->begun, 0);
}

TEST_F(BatchStoreTest, StartConfirmationWaitsForTheUser)
{
    openFolderOf(2);
    BatchStartConfirmation confirmation;
    confirmation.title = QStringLiteral("Sure?");
    confirmation.confirmTitle = QStringLiteral("Go");
    operation->confirmation = confirmation;
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->pendingConfirmation().has_value(); }));
    // The question is put for exactly the files the run would process.
    EXPECT_EQ(operation->confirmationAskedFor, batch->batchFiles());
    batch->cancelPendingStart();
    EXPECT_FALSE(batch->pendingConfirmation());
    batch->confirmPendingStart(); // nothing pending: nothing happens
    EXPECT_EQ(operation->acknowledged, 0);

    // The declined start leaves no answer behind, so a new start asks again.
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->pendingConfirmation().has_value(); }));
    batch->confirmPendingStart();
    ASSERT_TRUE(waitFinished());
    // One acknowledgement and one begun run over both starts: declining counts as neither.
    EXPECT_EQ(operation->acknowledged, 1);
    EXPECT_EQ(operation->begun, 1);
    EXPECT_EQ(batch->summary().completed, 2);
}

// One row of the cancel test. `asks` says whether cancel() must put a question first. `name`
// becomes part of the test's name, so it has to be unique and made of letters and digits.
struct CancelCase {
    const char *name;
    std::optional<BatchCancelContext> context;
    bool asks;
};

// Adds the parameter to the existing fixture, so that the cases can use its helpers and members.
class BatchStoreCancelTest : public BatchStoreTest, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(BatchStoreCancelTest, CancelAsksOnlyForRemoteRecognition)
{
    const CancelCase c = GetParam();
    openFolderOf(2);
    operation->context = c.context;
    auto gate = operation->hold(QStringLiteral("v1.mp4"));
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !operation->heldAt.isEmpty(); }));
    batch->cancel();
    if (!c.asks) {
        ASSERT_TRUE(waitFinished());
        EXPECT_FALSE(batch->cancelledBackend());
        // The rest must not run for these cases: it reads `c.context`, which is empty in the case
        // without a context.
        return;
    }
    ASSERT_TRUE(batch->pendingCancelMessage());
    // One remote backend has a fixed question; the other names the billing tier and the points.
    // The values half and 7 repeat those of the last case below, so the two have to change
    // together.
    if (c.context->backend == RecognitionBackend::doubao)
        EXPECT_EQ(*batch->pendingCancelMessage(), L10nRuntime::text(L10nKeys::Recognition::cancelRemoteBody));
    else
        EXPECT_EQ(*batch->pendingCancelMessage(),
                  LocalizedDomain::cloudCancelSummary(LocalizedDomain::CancelBillingTier::half, 7));
    batch->dismissCancelConfirmation();
    EXPECT_FALSE(batch->pendingCancelMessage());
    EXPECT_TRUE(batch->isRunning()) << "keeping the run leaves it going";
    EXPECT_FALSE(batch->cancelledBackend());

    // The first question was dismissed and the run went on, so cancelling needs a new question
    // before it can be confirmed.
    batch->cancel();
    batch->confirmCancel();
    ASSERT_TRUE(waitFinished());
    // The context outlives the run, so that the window can still tell what the cancelled work
    // costs.
    EXPECT_EQ(batch->cancelledBackend(), c.context->backend);
    EXPECT_EQ(batch->cancelledTier(), c.context->tier);
    EXPECT_EQ(batch->cancelledFrozenPoints(), c.context->frozenPoints);
    EXPECT_EQ(kindOf(QStringLiteral("v1.mp4")), Kind::cancelled);
    EXPECT_EQ(kindOf(QStringLiteral("v2.mp4")), Kind::notStarted);
}

// Covers no context, a context on the device, and two remote ones. The first two must cancel at
// once, which shows that the backend decides and not the mere presence of a context.
INSTANTIATE_TEST_SUITE_P(
    Backends, BatchStoreCancelTest,
    ::testing::Values(
        CancelCase{"noContext", std::nullopt, false},
        CancelCase{"onDevice", BatchCancelContext{RecognitionBackend::appleSpeech, SubtitleCancelBillingTier::free, {}},
                   false},
        CancelCase{"doubao", BatchCancelContext{RecognitionBackend::doubao, SubtitleCancelBillingTier::free, {}}, true},
        CancelCase{"cloud", BatchCancelContext{RecognitionBackend::cloud, SubtitleCancelBillingTier::half, 7}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BatchStoreTest, CancelForQuitKeepsTheBillingContextWithoutAQuestion)
{
    openFolderOf(2);
    // This backend makes cancel() ask in the test above, so a missing question here is due to
    // cancelForQuit() alone.
    operation->context = BatchCancelContext{RecognitionBackend::cloud, SubtitleCancelBillingTier::full, 9};
    auto gate = operation->hold(QStringLiteral("v1.mp4"));
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !operation->heldAt.isEmpty(); }));
    EXPECT_EQ(batch->currentRunBackend(), RecognitionBackend::cloud);
    batch->cancelForQuit();
    EXPECT_FALSE(batch->pendingCancelMessage());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(batch->cancelledTier(), SubtitleCancelBillingTier::full);
    EXPECT_EQ(batch->cancelledFrozenPoints(), 9);
    // The backend of the current run is cleared when the run ends, while the billing details of
    // the cancelled one stay readable.
    EXPECT_FALSE(batch->currentRunBackend()) << "no run in progress";
}

// A run closed while its operation still works must not write into what the
// window shows next, and no new run begins until it has wound down.
TEST_F(BatchStoreTest, AClosedRunWritesNothingIntoTheNextOne)
{
    openFolderOf(2);
    // Makes the operation work on after close() until its gate opens, and then report 0.7 for a
    // run that is already gone.
    operation->ignoresCancel.insert(QStringLiteral("v1.mp4"));
    operation->lateFractions.insert(QStringLiteral("v1.mp4"), {0.7});
    auto gate = operation->hold(QStringLiteral("v1.mp4"));
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !operation->heldAt.isEmpty(); }));
    batch->close();
    EXPECT_FALSE(batch->isWindowPresented());
    EXPECT_FALSE(batch->isRunning());
    // Counts as a fresh opening, because the closed run no longer counts as running: the folder is
    // read again, which gives the two files.
    batch->open();
    ASSERT_EQ(batch->files().size(), 2);
    EXPECT_TRUE(batch->isWindingDown());
    batch->start();
    EXPECT_FALSE(batch->isRunning()) << "the old run still holds its work";

    // Created after the refused start, so that it counts only the signal that tells the window the
    // old run has wound down.
    QSignalSpy windDown(batch.get(), &BatchStore::runStateChanged);
    gate->open();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !batch->isWindingDown(); }));
    EXPECT_TRUE(batch->itemStatuses().isEmpty()) << "late progress and the file's end are dropped";
    EXPECT_FALSE(batch->isFinished());
    EXPECT_GE(windDown.count(), 1);

    // Removes the hold on v1, so the second run passes both files without stopping.
    operation->gates.clear();
    batch->start();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(batch->summary().completed, 2);
}

TEST(BatchItemStatusTest, EqualityAndDefaultIndicatorText)
{
    // Equality covers the value a status carries, not just its kind: the progress and the reason
    // both count.
    EXPECT_EQ(BatchItemStatus::running(0.5), BatchItemStatus::running(0.5));
    EXPECT_NE(BatchItemStatus::running(0.5), BatchItemStatus::running(0.25));
    EXPECT_NE(BatchItemStatus::skipped(QStringLiteral("a")), BatchItemStatus::skipped(QStringLiteral("b")));
    EXPECT_NE(BatchItemStatus::pending(), BatchItemStatus::notStarted());
    const BatchFileItem a{QStringLiteral("/x.mp4"), QStringLiteral("x.mp4"), 1};
    const BatchFileItem b{QStringLiteral("/x.mp4"), QStringLiteral("x.mp4"), 2};
    // The two items differ only in size, so a file that changed on disk does not compare as the
    // same item.
    EXPECT_NE(a, b);
    // The call below is qualified with the base class, which bypasses virtual dispatch. It
    // therefore tests the default text even if the fake has one of its own.
    FakeBatchOperation fake;
    // The fraction is held within 0 and 1 and rounded to a whole percent: 0.004 is 0.4 and gives
    // 0%, 0.005 is 0.5 and gives 1%, and 0.256 gives 26%.
    const std::pair<double, const char *> cases[] = {{-0.2, "0%"}, {0.004, "0%"}, {0.005, "1%"},
                                                     {0.256, "26%"}, {2.0, "100%"}};
    for (const auto &[fraction, text] : cases)
        EXPECT_EQ(fake.BatchOperation::indicatorProgressText(fraction), QString::fromLatin1(text)) << fraction;
}

} // namespace
