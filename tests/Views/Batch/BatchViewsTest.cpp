/*
 * Drives the batch window, its steps and its start confirmation against a real BatchStore, with
 * fake operations in place of real processing. A test writes files into a temporary folder, opens
 * the store on a video there and builds widgets around the same store, so a click or key can be
 * checked in the store and a store change in the widgets. Files must exist before the store opens,
 * and an operation's scripted skips, failures and questions must be in place before the run
 * reaches them. Runs finish asynchronously, so tests wait on a condition, and a held file freezes
 * a run where its half-done state can be read.
 */
#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/ToastView.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Batch.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"
#include "Models/LocalizedDomain.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/ToastStore.h"
#include "Views/App/ToolVersionAlert.h"
#include "Views/Batch/BatchExecutionStep.h"
#include "Views/Batch/BatchFileSelectionStep.h"
#include "Views/Batch/BatchOperationSelectionStep.h"
#include "Views/Batch/BatchProcessSheet.h"
#include "Views/Batch/BatchSheetPresenter.h"
#include "Views/Batch/BatchStartConfirmationSheet.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"
#include "support/AsyncTest.h"
#include "support/FakeBatchOperation.h"
#include "support/PlayerStoreFixture.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace K = L10nKeys::Batch;

// Tests that start a run without choosing an operation rely on the first registered one,
// "generate-proxy", being the one that runs. "custom" is there so that a choice can be changed.
class BatchViewsTest : public ::testing::Test, public PlayerStoreFixture
{
protected:
    // The video store has to exist before the batch store is attached to it. The operations go in
    // as shared pointers, so a test can go on scripting the very objects the store runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeVideoStore();
        operation = std::make_shared<FakeBatchOperation>(QStringLiteral("generate-proxy"));
        other = std::make_shared<FakeBatchOperation>(QStringLiteral("custom"));
        batch = std::make_unique<BatchStore>(QList<std::shared_ptr<BatchOperation>>{operation, other});
        batch->attach(store.get());
    }

    // Writes `size` bytes of filler, so the result is a video by its name only; 0 gives an empty
    // file. The open is checked with EXPECT because gtest's ASSERT macros return without a value
    // and cannot be used in a function that returns one.
    QString file(const QString &name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return path;
    }

    // Loads the video first because the batch list is built from the folder of the open video.
    // Files written after this call come too late for the listing that open() makes.
    void openOn(const QString &video)
    {
        loadProbedVideo(video, 10);
        batch->open();
    }

    // Fills in just the two stores these tests need and leaves the other members at their
    // defaults. The pointers are borrowed from the fixture, so a sheet built from them must go
    // before the fixture does. A test that needs a toast store adds it to the returned copy.
    BatchProcessSheet::Stores stores() const
    {
        BatchProcessSheet::Stores s;
        s.batch = batch.get();
        s.video = store.get();
        return s;
    }

    // Declared first and so destroyed last: the folder is still on disk while the batch store goes
    // away.
    QTemporaryDir dir;
    std::shared_ptr<FakeBatchOperation> operation;
    std::shared_ptr<FakeBatchOperation> other;
    // Declared last, so it is destroyed before the operations above and before the video store,
    // which belongs to a base class and outlives the members here.
    std::unique_ptr<BatchStore> batch;
};

// Checks both directions: a click on a box must reach the store, and a change made in the store
// must reach the boxes without the step being rebuilt.
TEST_F(BatchViewsTest, FileRowsToggleTheSelectionAndMarkTheOpenVideo)
{
    const QString a = file(QStringLiteral("a.mp4"), 0);
    const QString b = file(QStringLiteral("b.mp4"), 2048);
    openOn(b);
    BatchFileSelectionStep step(batch.get(), store.get());
    ASSERT_FALSE(step.showsEmptyState());
    ASSERT_TRUE(step.checkBoxFor(a));
    EXPECT_TRUE(step.checkBoxFor(a)->isChecked());
    EXPECT_EQ(step.findChildren<QWidget *>(QStringLiteral("batchCurrentBadge")).size(), 1);
    // A size of zero is shown as a dash and not as a number of bytes.
    EXPECT_EQ(BatchFileSelectionStep::sizeText(0), QStringLiteral("—"));

    step.checkBoxFor(a)->click();
    EXPECT_FALSE(batch->selectedFilePaths().contains(a));
    // From here on the store is changed directly, and the boxes have to follow.
    batch->deselectAll();
    EXPECT_FALSE(step.checkBoxFor(b)->isChecked());
    batch->selectAll();
    EXPECT_TRUE(step.checkBoxFor(a)->isChecked());
}

// A video whose name is not valid UTF-8 is in the list with the reason it is
// left out, its box off and not to be ticked.
TEST_F(BatchViewsTest, AnUnreadableNameIsListedWithItsReason)
{
    const QString a = file(QStringLiteral("a.mp4"), 1);
    // The byte E9 opens a three-byte sequence in UTF-8, but a full stop follows it, so the name
    // cannot be decoded. It is kept as raw bytes because a QString could not carry it unchanged.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9.mp4";
    // The temporary folder cannot remove a name it cannot decode.
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); });
    // The POSIX call takes the bytes as they are, where QFile would go through a QString name.
    // O_EXCL makes the call fail if the file is already there, so the test knows it made the file
    // itself.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    openOn(a);
    BatchFileSelectionStep step(batch.get(), store.get());
    ASSERT_EQ(batch->files().size(), 2);
    // The order of the two entries is not assumed: whichever carries the flag is taken, and the
    // next line fails if neither does.
    const BatchFileItem unreadable = batch->files().at(1).unreadableName ? batch->files().at(1) : batch->files().at(0);
    ASSERT_TRUE(unreadable.unreadableName);
    QCheckBox *check = step.checkBoxFor(unreadable.filePath);
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->isEnabled());
    // Both ways to tick are tried, the box itself and the widget around it, since a row that
    // toggles on a click could get past a disabled box.
    check->click();
    QTest::mouseClick(check->parentWidget(), Qt::LeftButton);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(batch->selectedFilePaths().contains(unreadable.filePath));
    const auto reasons = step.findChildren<QLabel *>(QStringLiteral("batchFileSkipReason"));
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_EQ(reasons.first()->text(), L10n::text(L10nPlatformKeys::Batch::unreadableName));
    // Without this, a missing translation that gave an empty text on both sides would pass the
    // comparison above.
    EXPECT_FALSE(reasons.first()->text().isEmpty());
    EXPECT_TRUE(step.checkBoxFor(a)->isEnabled());
}

TEST_F(BatchViewsTest, AFolderWithoutVideosShowsTheEmptyState)
{
    const QString notes = file(QStringLiteral("notes.txt"), 1);
    // "gone.mp4" is never written. Its path still names the folder to list, and that folder holds
    // nothing but the text file.
    loadProbedVideo(dir.filePath(QStringLiteral("gone.mp4")), 10);
    batch->open();
    BatchFileSelectionStep step(batch.get(), store.get());
    EXPECT_TRUE(step.showsEmptyState());
}

// Walks the window from the first step to a finished run by keyboard, with the default button
// disabled once in each of the first two steps.
TEST_F(BatchViewsTest, FooterFollowsTheStepAndReturnPressesOnlyAnEnabledDefault)
{
    const QString a = file(QStringLiteral("a.mp4"), 1);
    openOn(a);
    BatchProcessSheet sheet(stores());
    batch->deselectAll();
    ASSERT_TRUE(sheet.defaultButton());
    EXPECT_FALSE(sheet.defaultButton()->isEnabled());
    // Nothing is selected, so Return must be swallowed by the disabled button and the step must
    // stay.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(batch->step(), BatchStep::selectFiles);
    batch->selectAll();
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(batch->step(), BatchStep::chooseOperation);
    EXPECT_EQ(sheet.defaultButton()->text(), L10n::text(K::start));

    // Choosing a card sets the operation; an unknown id disables the start.
    QWidget *card = sheet.operationSelectionStep()->cardFor(QStringLiteral("custom"));
    ASSERT_TRUE(card);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(batch->selectedOperationID(), QStringLiteral("custom"));
    batch->setSelectedOperationID(QStringLiteral("none"));
    EXPECT_FALSE(sheet.defaultButton()->isEnabled());
    // A known id enables the start again, and this Return runs the batch.
    batch->setSelectedOperationID(QStringLiteral("generate-proxy"));
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->isFinished(); }));
    EXPECT_EQ(sheet.defaultButton()->text(), L10n::text(K::done));
}

// A Return held down repeats, but only its first press is a press: holding it
// must not carry the window from Next through Start into a run, nor answer the
// confirmation that Start brought up. The repeats come as X11 sends them:
// release/press pairs of one time each, which Qt flags as repeats except now
// and then, and which may reach a window that just opened.
TEST_F(BatchViewsTest, AHeldReturnPressesTheDefaultButtonOnce)
{
    const QString a = file(QStringLiteral("a.mp4"), 1);
    openOn(a);
    // A start now stops at a question, so a repeat that slipped through would show up either as a
    // pending confirmation or as an acknowledged one.
    BatchStartConfirmation confirmation;
    confirmation.title = QStringLiteral("Cost");
    confirmation.confirmTitle = QStringLiteral("Start and pay");
    operation->confirmation = confirmation;
    BatchProcessSheet sheet(stores());
    // A made-up clock in milliseconds. The events carry their own timestamps because a release and
    // a press of the same time are what marks an unflagged repeat.
    quint64 now = 1000;
    // Delivers straight to the target widget with a chosen time and repeat flag, which lets the
    // test send the unflagged repeats that a plain key click cannot express.
    const auto send = [&](QWidget *target, QEvent::Type type, bool flagged) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QString(), flagged);
        event.setTimestamp(now);
        QApplication::sendEvent(target, &event);
    };
    // A fresh press, then `repeats` pairs (every third unflagged), the pairs'
    // presses going to `repeatsTo`; the key stays down.
    const auto hold = [&](QWidget *target, QWidget *repeatsTo, int repeats) {
        // The half second sets a new press clearly apart from the release before it. With six
        // repeats, the first hold presses at 1500 and its last pair comes at 1500 + 6 * 33 = 1698.
        now += 500;
        send(target, QEvent::KeyPress, false);
        for (int i = 1; i <= repeats; ++i) {
            now += 33;
            // False for 3 and 6, so two of the six pairs look like fresh presses and can be told
            // apart by their times alone.
            const bool flagged = i % 3 != 0;
            send(target, QEvent::KeyRelease, flagged);
            send(repeatsTo, QEvent::KeyPress, flagged);
        }
    };
    // A real release: it comes 40 ms after the last event and no press shares its time.
    const auto letGo = [&](QWidget *target) {
        now += 40;
        send(target, QEvent::KeyRelease, false);
    };

    hold(&sheet, &sheet, 6);
    EXPECT_EQ(batch->step(), BatchStep::chooseOperation) << "one step, not a run";
    EXPECT_FALSE(batch->pendingConfirmation());
    letGo(&sheet);

    // No repeats yet. The key stays down while the question comes up, and the loop below carries
    // on with the same press.
    hold(&sheet, &sheet, 0);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->pendingConfirmation().has_value(); }));
    BatchStartConfirmationSheet confirm(*batch->pendingConfirmation(), batch.get(), nullptr, nullptr);
    // Each pair is split over two windows: the release still goes to the batch window and the
    // press to the confirmation that has just opened. The confirmation never saw the first press,
    // so it cannot tell a repeat from its own history.
    for (int i = 1; i <= 6; ++i) {
        now += 33;
        const bool flagged = i % 3 != 0;
        send(&sheet, QEvent::KeyRelease, flagged);
        send(&confirm, QEvent::KeyPress, flagged);
    }
    // Gives an answer that was merely posted the chance to arrive before the test says there was
    // none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(batch->pendingConfirmation()) << "a repeat of the Start press is no answer";
    EXPECT_EQ(operation->acknowledged, 0);
    EXPECT_FALSE(batch->isRunning());
    letGo(&confirm);

    hold(&confirm, &confirm, 0); // a new press answers
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->isFinished(); }));
    EXPECT_EQ(operation->acknowledged, 1);
}

// The version alert can come up while the batch window is open. Its Return
// (pressed while the window manager left the focus on the batch window) must
// not walk the batch window through Next, Start and Hide: the alert lies over
// the batch window and holds its keys until it is answered.
TEST_F(BatchViewsTest, AnAlertOverTheBatchWindowKeepsReturnFromStartingARun)
{
    // Uses real, exposed windows, since the point is which window gets the key.
    const QString a = file(QStringLiteral("a.mp4"), 1);
    auto window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Created before the store is opened, because it is the store's opening that makes the
    // presenter show the sheet. The main window is its parent and deletes it.
    auto *presenter = new BatchSheetPresenter(stores(), window.get());
    openOn(a);
    // A QPointer, since the sheet belongs to the presenter and may be deleted behind the test's
    // back.
    QPointer<BatchProcessSheet> sheet = presenter->sheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    QPointer<ToolVersionAlert> alert =
        ToolVersionAlert::openOver(ToolVersionWarning{QStringLiteral("5.1.4"), QStringLiteral("7.0"), std::nullopt}, window.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    // Three presses are what Next, Start and Hide would take, so a single check after the loop
    // covers the whole walk.
    for (int i = 0; i < 3; ++i) {
        // The key goes to the QWindow and not to the widget, so it takes the way a key from the
        // platform takes and the routing between windows is tested too.
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(batch->step(), BatchStep::selectFiles);
    EXPECT_FALSE(batch->isRunning());
    EXPECT_EQ(operation->begun, 0);
    EXPECT_TRUE(batch->isWindowPresented());

    alert->okButton()->click();
    // The pointer turns null once the alert is really deleted, which may be some event loop turns
    // after the click.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !alert; }));
    // Answered, the alert gives the keys back to the batch window.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(batch->step(), BatchStep::chooseOperation);
    EXPECT_FALSE(batch->isRunning());
    batch->close();
}

// The batch window lies over the main window, whose toast it covers: a start
// the operation refuses must say why in the batch window itself.
TEST_F(BatchViewsTest, ARefusedStartSaysWhyInTheBatchWindow)
{
    const QString a = file(QStringLiteral("a.mp4"), 1);
    openOn(a);
    ToastStore toasts;
    // The store posts to this toast store and the sheet shows what is in it, so both must be given
    // the same one.
    batch->attach(&toasts);
    // A text here makes the operation refuse the start, and the same text is expected in the
    // capsule.
    operation->readiness = QStringLiteral("The storage settings are incomplete.");
    BatchProcessSheet::Stores withToast = stores();
    withToast.toast = &toasts;
    BatchProcessSheet sheet(withToast);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_NE(sheet.toastView(), nullptr);
    EXPECT_FALSE(sheet.toastView()->isShowingCapsule());

    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(batch->step(), BatchStep::chooseOperation);
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return sheet.toastView()->isShowingCapsule(); }, 20000));
    EXPECT_EQ(sheet.toastView()->shownText(), QStringLiteral("The storage settings are incomplete."));
    EXPECT_EQ(sheet.toastView()->shownKind(), ToastKind::warning);
    // A refused start leaves the window on the step where the operation can be changed or started
    // again.
    EXPECT_EQ(batch->step(), BatchStep::chooseOperation);
    EXPECT_FALSE(batch->isRunning());
    // It lies over the steps without taking their clicks.
    EXPECT_TRUE(sheet.toastView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Without a toast store there is no capsule to show.
    BatchProcessSheet plain(stores());
    EXPECT_EQ(plain.toastView(), nullptr);
}

// Three files end in three different states: a fails, b is held partway and then cancelled, and c
// never starts.
TEST_F(BatchViewsTest, ExecutionStepShowsProgressCountsAndTheCancelOutcome)
{
    QStringList paths;
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"})
        paths.append(file(QString::fromLatin1(name), 1));
    openOn(paths.first());
    BatchExecutionStep step(batch.get());
    EXPECT_EQ(step.percentText(), QStringLiteral("0.0%"));

    operation->failures.insert(QStringLiteral("a.mp4"), QStringLiteral("broken"));
    // Progress of 0.125 is 12.5%, a tie that tells rounding up (13%) from rounding to even or
    // cutting off (12%).
    operation->fractions.insert(QStringLiteral("b.mp4"), {0.125});
    operation->context = BatchCancelContext{RecognitionBackend::cloud, SubtitleCancelBillingTier::half, 7};
    // The run stops at b, which keeps the texts still while they are read. The files are taken in
    // order, so a's failure is already recorded when b is reached.
    auto gate = operation->hold(QStringLiteral("b.mp4"));
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return operation->heldAt == QStringLiteral("b.mp4"); }));
    EXPECT_EQ(step.statusTextFor(paths[1]), QStringLiteral("13%")) << "12.5 goes up";
    EXPECT_EQ(step.statusTextFor(paths[0]), L10n::text(L10nKeys::Progress::failureTitle));
    EXPECT_EQ(step.statusTextFor(paths[2]), L10n::text(K::statusPending));
    EXPECT_EQ(step.titleText(), L10n::text(K::processing, {2, 3})) << "the second file is running";

    // With a billing context set, cancel() merely asks; confirmCancel() gives the answer that ends
    // the run.
    batch->cancel();
    batch->confirmCancel();
    // The run may or may not have ended by now, so either state is accepted, but an outcome shown
    // while it still runs is not.
    EXPECT_TRUE(step.cancelOutcomeText().isEmpty() || !batch->isRunning()) << "never while running";
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->isFinished(); }));
    EXPECT_EQ(step.titleText(), L10n::text(K::cancelledTitle));
    // Half of 7 points is 3.5, and the charge is rounded up: 4 charged and 3 given back, which
    // together make the 7 again.
    LocalizedDomain::RecognitionCancelResult result;
    result.outcome = LocalizedDomain::RecognitionCancelOutcome::final;
    result.chargedPoints = 4;
    result.refundedPoints = 3;
    EXPECT_EQ(step.cancelOutcomeText(), LocalizedDomain::recognitionCancelResultText(RecognitionBackend::cloud, result));
    // The five counts add up to the three files: a failed, b was cancelled and c was not started.
    EXPECT_EQ(step.countTexts(), (QStringList{L10n::text(K::summaryCompleted, {0}), L10n::text(K::summarySkipped, {0}),
                                              L10n::text(K::summaryFailed, {1}), L10n::text(K::summaryCancelled, {1}),
                                              L10n::text(K::summaryNotStarted, {1})}));
}

// Asks twice in one run. The first question is dismissed and must leave the run alone; the second
// is confirmed and must end it.
TEST_F(BatchViewsTest, ABilledCancelIsAskedInTheWindowAndEachAnswerIsTheStores)
{
    QStringList paths;
    for (const char *name : {"a.mp4", "b.mp4"})
        paths.append(file(QString::fromLatin1(name), 1));
    openOn(paths.first());
    BatchProcessSheet sheet(stores());
    operation->context = BatchCancelContext{RecognitionBackend::cloud, SubtitleCancelBillingTier::half, 7};
    // Keeps the run busy on the first file, so that there is something to cancel and it cannot
    // finish between the two questions.
    auto gate = operation->hold(QStringLiteral("a.mp4"));
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return operation->heldAt == QStringLiteral("a.mp4"); }));
    EXPECT_FALSE(sheet.cancelQuestion());

    batch->cancel();
    ASSERT_TRUE(batch->pendingCancelMessage());
    ASSERT_TRUE(sheet.cancelQuestion());
    EXPECT_EQ(sheet.cancelQuestion()->message(), *batch->pendingCancelMessage());
    auto *layers = sheet.findChild<DialogLayerStack *>();
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->dim(BatchProcessSheet::kCancelQuestionLayer), 0.35);
    // The store has to forget its pending message as well, or the next cancel() could not raise a
    // new question.
    sheet.cancelQuestion()->dismiss(); // Escape or a click beside the card keeps the run
    EXPECT_FALSE(batch->pendingCancelMessage());
    EXPECT_FALSE(sheet.cancelQuestion());
    EXPECT_TRUE(batch->isRunning());

    batch->cancel();
    ASSERT_TRUE(sheet.cancelQuestion());
    AppButton *confirm = nullptr;
    // The button is found by its label, so the test does not depend on the order of the buttons.
    for (AppButton *button : sheet.cancelQuestion()->buttons())
        if (button->text() == L10n::text(K::cancelConfirm))
            confirm = button;
    ASSERT_TRUE(confirm);
    confirm->click();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->isFinished(); }));
    EXPECT_FALSE(sheet.cancelQuestion());
    EXPECT_EQ(sheet.executionStep()->titleText(), L10n::text(K::cancelledTitle));
}

// One row of inputs and expected figures. An empty optional means the value is not known, which is
// different from a known zero.
struct FiguresCase {
    const char *name;
    std::optional<qint64> estimateRate;
    std::optional<qint64> estimateAvailable;
    std::optional<qint64> liveRate;      // a loaded price list with this rate
    std::optional<qint64> liveAvailable; // a loaded account with this balance
    // The expected points; empty when no rate is known and so no figure can be worked out.
    std::optional<qint64> points;
    bool affordable;
};

class BatchConfirmationFiguresTest : public ::testing::TestWithParam<FiguresCase>
{
};

// Points are the billed minutes times the rate in force, here 5 times that rate. The 999 set below
// fits no row, so it would show if the stored figure were passed through.
TEST_P(BatchConfirmationFiguresTest, PointsAreRecomputedFromTheLiveRate)
{
    const FiguresCase c = GetParam();
    BatchStartConfirmation confirmation;
    BatchStartEstimate estimate;
    estimate.billedMinutes = 5;
    estimate.points = 999; // never shown
    estimate.pointsPerMinute = c.estimateRate;
    estimate.availablePoints = c.estimateAvailable;
    confirmation.estimate = estimate;
    std::optional<CloudPricing> pricing;
    // With no live rate the price list stays empty, as it is before it has loaded, and the
    // estimate's own rate has to serve.
    if (c.liveRate) {
        pricing.emplace();
        pricing->billing.pointsPerMinute = *c.liveRate;
    }
    std::optional<CloudAccount> account;
    if (c.liveAvailable) {
        account.emplace();
        account->availablePoints = *c.liveAvailable;
    }
    const auto f = BatchStartConfirmationSheet::figures(confirmation, pricing, account);
    EXPECT_EQ(f.estimatePoints, c.points);
    EXPECT_EQ(f.isAffordable, c.affordable);
}

// At rate 2 the price is 5 * 2 = 10, which a balance of exactly 10 still covers. A live rate of 3
// makes it 15 and too dear. A live rate of 0 falls back to 2, but a live balance of 0 counts and
// overrides the 100. With no rate there is no price, so even a balance of 0 does not block the
// start.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchConfirmationFiguresTest,
    ::testing::Values(FiguresCase{"estimateOnly", 2, 10, {}, {}, 10, true},
                      FiguresCase{"liveRateWins", 2, 10, 3, {}, 15, false},
                      FiguresCase{"zeroLiveRateIgnored", 2, 10, 0, {}, 10, true},
                      FiguresCase{"liveBalanceOfZero", 2, 100, {}, 0, 10, false},
                      FiguresCase{"noRateNoBlock", {}, 0, {}, {}, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BatchViewsTest, PrivacyConsentGatesTheConfirmButton)
{
    const QString a = file(QStringLiteral("a.mp4"), 1);
    openOn(a);
    BatchStartConfirmation confirmation;
    confirmation.title = QStringLiteral("Privacy");
    confirmation.confirmTitle = QStringLiteral("Agree and start");
    confirmation.requiresPrivacyConsent = true;
    // Set before the start, because the operation is asked for its question when the run is about
    // to begin.
    operation->confirmation = confirmation;
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->pendingConfirmation().has_value(); }));
    BatchStartConfirmationSheet sheet(*batch->pendingConfirmation(), batch.get(), nullptr, nullptr);
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    // Return must not get round the consent: the confirm button is the default, but it is still
    // disabled.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(batch->pendingConfirmation()) << "Return does nothing while disabled";
    sheet.privacyCheckBox()->click();
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    sheet.confirmButton()->click();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->isFinished(); }));
    EXPECT_EQ(operation->acknowledged, 1);
}

// A skip reason of several sentences must wrap within its row, without widening the list or the
// window.
TEST_F(BatchViewsTest, ALongSkipReasonWrapsInsideTheWindow)
{
    const QString a = file(QStringLiteral("a.mp4"), 1);
    // A second video without a skip reason, so the run has a file to process besides the skipped
    // one.
    file(QStringLiteral("b.mp4"), 1);
    openOn(a);
    const QString reason =
        QStringLiteral("The video is 5:00:01 long, which exceeds the cloud limit of 5:00:00. ").repeated(3).trimmed();
    operation->skip.insert(QStringLiteral("a.mp4"), reason);
    BatchProcessSheet sheet(stores());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    batch->start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->isFinished(); }));
    QLabel *status = nullptr;
    // Every row has a status label of this name; the one sought is the one that carries the whole
    // reason.
    for (QLabel *label : sheet.findChildren<QLabel *>(QStringLiteral("batchRowStatus")))
        if (label->text() == reason)
            status = label;
    ASSERT_TRUE(status);
    QScrollArea *list = nullptr;
    // Picks the scroll area that holds the label, as the sheet may contain others.
    for (QScrollArea *area : sheet.findChildren<QScrollArea *>())
        if (area->isAncestorOf(status))
            list = area;
    ASSERT_TRUE(list);
    // Laid out once the posted layout requests are through.
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        QApplication::processEvents();
        // Taller than one line of its font means that the text has really wrapped; a visible label
        // of some width could still be a single cut line.
        return status->isVisible() && status->width() > 0 && status->height() > status->fontMetrics().height();
    }));
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the list is no wider than the window";
    // Takes the label's right edge into the viewport's coordinates, which catches a label that
    // runs out of view even where no scroll bar range shows it.
    EXPECT_LE(status->mapTo(list->viewport(), QPoint(status->width(), 0)).x(), list->viewport()->width());
    EXPECT_EQ(sheet.size(), QSize(720, 520));
}

// With 0 the note must be absent, and with 1 or 3 it must be there with its number. The 3 equals
// the file count, so even an estimate with no known length at all can be started.
TEST_F(BatchViewsTest, TheEstimateSaysHowManyVideosHaveNoKnownLength)
{
    for (const int unknown : {0, 1, 3}) {
        SCOPED_TRACE(unknown);
        BatchStartConfirmation confirmation;
        confirmation.title = QStringLiteral("Start?");
        confirmation.confirmTitle = QStringLiteral("Start");
        BatchStartEstimate estimate;
        estimate.fileCount = 3;
        estimate.durationMs = 30'000;
        estimate.billedMinutes = 1;
        estimate.unknownLengthCount = unknown;
        confirmation.estimate = estimate;
        BatchStartConfirmationSheet sheet(confirmation, batch.get(), nullptr, nullptr);
        const QString note = L10n::text(K::cloudEstimateUnknownLength, {unknown});
        EXPECT_EQ(sheet.shownTexts().contains(note), unknown > 0);
        // Checked by object name as well as by text, so that an empty note widget cannot stay
        // behind when the count is 0.
        EXPECT_EQ(sheet.findChild<QWidget *>(QStringLiteral("batchEstimateUnknownLength")) != nullptr, unknown > 0);
        EXPECT_TRUE(sheet.confirmButton()->isEnabled()) << "an unknown length does not block the start";
    }
}

// The window's steps and the start confirmation, light and dark, over a
// folder of generated clips, saved as PNG files into KADREL_SCREENSHOT_DIR.
// Each batch window names itself in its title bar, in the interface language
// and after a switch to another one, rather than just "Kadrel".
TEST_F(BatchViewsTest, TheBatchWindowsNameThemselvesInEachLanguage)
{
    // The language is shared by the whole process, so it is kept here and put back at the end for
    // the tests that follow.
    const auto before = LocalizationStore::shared().selection();
    openOn(file(QStringLiteral("a.mp4"), 1));
    BatchProcessSheet sheet(stores());
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        // Sent by hand, so that the open sheet takes up the new language at once and does not wait
        // for an event from elsewhere.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&sheet, &change);
        EXPECT_EQ(sheet.windowTitle(), L10n::text(L10nKeys::Root::batchLabel));
        // A sheet built after the switch sets its title by another route than one that is open
        // during it, so both are checked.
        BatchProcessSheet fresh(stores());
        EXPECT_EQ(fresh.windowTitle(), L10n::text(L10nKeys::Root::batchLabel));

        // The confirmation takes its title from the question it shows and not from a fixed text.
        BatchStartConfirmation confirmation;
        confirmation.title = L10n::text(K::cloudPrivacyTitle);
        confirmation.confirmTitle = L10n::text(K::cloudPrivacyConfirm);
        BatchStartConfirmationSheet confirm(confirmation, batch.get(), nullptr, nullptr);
        EXPECT_EQ(confirm.windowTitle(), confirmation.title);
    }
    LocalizationStore::shared().setSelection(before);
}

// Makes pictures for a person to look at and compares none of them; it fails only if a clip, a
// window, a run or a saved file does not come about.
TEST_F(BatchViewsTest, Screenshots)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    // Skips before any language, scheme or palette is changed, so there is nothing to restore on
    // this path.
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    const auto before = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    QStringList clips;
    for (const char *name : {"Harbour walk.mp4", "interview-take-2.mov",
                             "a very long file name of a clip recorded at the harbour on a windy morning.m4v",
                             "skyline.mp4", "street.mp4"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Unlike in the other tests these are real clips, one second long.
        ASSERT_TRUE(TestMedia::makeClip(path, 1.0));
        clips.append(path);
    }
    // The scheme and the palette are global to the process too, and are put back after the loop.
    const ColorAppearance previous = Palette::currentScheme();
    const QPalette previousPalette = QApplication::palette();
    for (const ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        Palette::setCurrentScheme(scheme);
        QApplication::setPalette(AppearanceTheme::palette(scheme));
        const QString suffix = scheme == ColorAppearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        // Pending layout and paint events are let through first, so the picture shows the state
        // just set. The suffix keeps the light and dark pictures apart.
        auto save = [&](QWidget &w, const QString &name) {
            QApplication::processEvents();
            EXPECT_TRUE(w.grab().save(QDir(directory).filePath(name + suffix)));
        };
        // Starts each scheme afresh. The fake is overwritten in place, since the store holds that
        // very object and a new pointer would not reach it.
        batch->close();
        *operation = FakeBatchOperation(QStringLiteral("generate-proxy"));
        openOn(clips.first());
        // One unticked row, so the picture of the first step shows both states of a box.
        batch->setSelected(clips[3], false);
        BatchProcessSheet sheet(stores());
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        save(sheet, QStringLiteral("batch-step1-files"));
        batch->goToOperationSelection();
        save(sheet, QStringLiteral("batch-step2-operation"));

        operation->skip.insert(QStringLiteral("skyline.mp4"), QStringLiteral("A proxy already exists"));
        operation->skip.insert(QStringLiteral("street.mp4"),
                               L10n::text(L10nKeys::CloudError::durationTooLong,
                                          {QStringLiteral("5:00:01"), QStringLiteral("5:00:00")}));
        operation->failures.insert(QStringLiteral("interview-take-2.mov"), QStringLiteral("ffmpeg exited with code 1"));
        // The fake is scripted by file name, so the part after the last slash is cut from the
        // path. This clip is held at 42% for the picture of a running batch.
        operation->fractions.insert(clips[2].section(QLatin1Char('/'), -1), {0.42});
        auto gate = operation->hold(clips[2].section(QLatin1Char('/'), -1));
        batch->start();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !operation->heldAt.isEmpty(); }));
        save(sheet, QStringLiteral("batch-step3-running"));
        // The billing context can be set this late because it does not matter until the cancel
        // below.
        operation->context = BatchCancelContext{RecognitionBackend::cloud, SubtitleCancelBillingTier::half, 7};
        batch->cancel();
        batch->confirmCancel();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->isFinished(); }));
        save(sheet, QStringLiteral("batch-step3-finished"));

        BatchStartConfirmation confirmation;
        confirmation.title = L10n::text(K::cloudPrivacyTitle);
        confirmation.subtitle = L10n::text(K::cloudConfirmSubtitle);
        confirmation.confirmTitle = L10n::text(K::cloudPrivacyConfirm);
        confirmation.requiresPrivacyConsent = true;
        BatchStartEstimate estimate;
        // 23 minutes at 2 points make 46, more than the 40 available, so the picture shows a
        // confirmation that cannot be afforded, together with its notes on skipped, overlong and
        // unmeasured videos.
        estimate.fileCount = 4;
        estimate.durationMs = 1'234'000;
        estimate.billedMinutes = 23;
        estimate.pointsPerMinute = 2;
        estimate.points = 46;
        estimate.availablePoints = 40;
        confirmation.estimate = estimate;
        estimate.unknownLengthCount = 1;
        confirmation.estimate = estimate;
        confirmation.skippedCount = 1;
        confirmation.overLimitCount = 1;
        BatchStartConfirmationSheet confirm(confirmation, batch.get(), nullptr, nullptr);
        confirm.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&confirm));
        save(confirm, QStringLiteral("batch-start-confirmation"));
        confirm.close();
        sheet.close();
    }
    Palette::setCurrentScheme(previous);
    QApplication::setPalette(previousPalette);
    LocalizationStore::shared().setSelection(before);
}

} // namespace
