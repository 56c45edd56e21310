/*
 * Feeds snapshots to a ProgressWindow and reads back which card it shows, with which texts, rows
 * and buttons. Input goes in through setSnapshot, and user actions come out through the callbacks
 * that Calls builds, so clicks and key presses are checked as an ordered log. Clicking a button
 * only logs an entry: the card on screen changes when a test passes another snapshot. Receipts
 * come from receiptWith, whose round sizes make the expected savings easy to work out, and some
 * tests build an ExportReceiptView from one directly, without a window.
 */
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/WrappingTextBlock.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nPlatformKeys.h"
#include "Views/Export/ExportOverwriteCard.h"
#include "Views/Export/ExportProgressCard.h"
#include "Views/Export/ExportReceiptView.h"
#include "Views/Export/ExportResultCard.h"
#include "Views/Export/ProgressResultFooter.h"
#include "Views/Export/ProgressWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>

namespace K = L10nKeys::Progress;
using ProgressWindowContent::Card;

namespace {

// Records the window's actions in the order they happen. The callbacks capture this object's
// address, so it must not move and must outlive the window; the tests declare it before the
// window, which destroys it after.
struct Calls {
    QStringList log;
    ProgressWindowActions actions()
    {
        ProgressWindowActions a;
        a.hideProgressWindow = [this] { log << "hide"; };
        a.cancelExport = [this] { log << "cancel"; };
        a.confirmOverwrite = [this] { log << "confirmOverwrite"; };
        a.cancelOverwrite = [this] { log << "cancelOverwrite"; };
        a.dismissCompletion = [this] { log << "dismissCompletion"; };
        a.dismissError = [this] { log << "dismissError"; };
        // The directory is part of the entry, so a test checks which folder was asked for and not
        // only that one was.
        a.openDirectory = [this](const QString &d) { log << "open " + d; };
        return a;
    }
};

// Builds a receipt whose output is a tenth of the 10,000,000-byte source per item: three items
// give 3,000,000 bytes. Indexes start at 0 but names at 1, so item 0 is "Segment 1". Tests that
// need failed items, conversions or discarded bytes add them to the result.
ExportReceipt receiptWith(int items, bool full = true)
{
    ExportReceipt r;
    r.sourceName = QStringLiteral("holiday.mov");
    r.sourceSize = 10'000'000;
    r.coversFullTimeline = full;
    r.outputDirectory = QStringLiteral("/out/holiday");
    for (int i = 0; i < items; ++i) {
        // Only the first item carries the optional "A"; a receipt with two or more items therefore
        // holds rows both with and without it.
        r.items.append({i, QStringLiteral("Segment %1").arg(i + 1), QStringLiteral("Master"), QStringLiteral("MP4"),
                        1'000'000, i == 0 ? std::optional<QString>(QStringLiteral("A")) : std::nullopt});
        r.outputSize += 1'000'000;
    }
    return r;
}

} // namespace

// One window runs through all the cases in turn, so each snapshot also has to remove the card left
// by the case before it. The accessors of the cards not shown must return null.
TEST(ProgressWindow, CardFollowsTheWorkflowState)
{
    Calls calls;
    ProgressWindow window(calls.actions());
    window.show();

    struct Case {
        const char *name;
        ProgressWindowSnapshot snapshot;
        Card card;
    };
    ProgressWindowSnapshot running;
    running.isExporting = true;
    // Copied from the running snapshot, so the export flag stays set and the pending question has
    // to win over the progress card.
    ProgressWindowSnapshot asking = running;
    asking.overwritePaths = QStringList{QStringLiteral("/out/a.mp4")};
    // Has an error and a completion message at once, to pin down that the error takes precedence.
    ProgressWindowSnapshot failed;
    failed.errorMessage = QStringLiteral("<b>disk full</b>");
    failed.completionMessage = QStringLiteral("ignored");
    ProgressWindowSnapshot done;
    done.completionReceipt = receiptWith(2);
    const QList<Case> cases = {
        {"running", running, Card::progress},
        {"overwrite while running", asking, Card::overwrite},
        {"error first", failed, Card::error},
        {"completion", done, Card::completion},
        {"nothing", {}, Card::none},
    };
    for (const auto &c : cases) {
        // The loop shares its expectations among the cases, so the name is what tells in a failure
        // message which one broke.
        SCOPED_TRACE(c.name);
        window.setSnapshot(c.snapshot);
        EXPECT_EQ(window.card(), c.card);
        EXPECT_EQ(window.progressCard() != nullptr, c.card == Card::progress);
        EXPECT_EQ(window.overwriteCard() != nullptr, c.card == Card::overwrite);
        // Completion and error share one card class, so this accessor is set for both; card() is
        // what tells them apart.
        EXPECT_EQ(window.resultCard() != nullptr, c.card == Card::completion || c.card == Card::error);
    }

    // Texts from ffmpeg are never read as markup.
    window.setSnapshot(failed);
    // The loop ended on the empty snapshot, which has no card, so the error is set again before
    // the label is read.
    ASSERT_TRUE(window.resultCard()->bodyLabel());
    // A QLabel left on its automatic format would render this text in bold, and text() would still
    // return the tags. The format check is what proves that they are shown literally.
    EXPECT_EQ(window.resultCard()->bodyLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.resultCard()->bodyLabel()->text(), QStringLiteral("<b>disk full</b>"));
}

// The same card serves an export and a proxy. The click log spans both phases and is compared once
// at the end.
TEST(ProgressWindow, ProgressCardTitleAndButtonsForExportAndProxy)
{
    Calls calls;
    ProgressWindow window(calls.actions());
    window.show();
    ProgressWindowSnapshot s;
    s.isExporting = true;
    s.progress.currentSegment = 2;
    s.progress.totalSegments = 3;
    // Picked so that rounding shows: 42.46 reads "42.5%" with one decimal, and the bar counts
    // tenths of a percent, so 424.6 becomes 425 where cutting off would give 424. Likewise 12.34
    // reads 12.3.
    s.progress.overallPercent = 42.46;
    s.progress.segmentPercent = 12.34;
    window.setSnapshot(s);
    ExportProgressCard *card = window.progressCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->titleLabel()->text(), L10n::text(K::segmentTitle, {2, 3}));
    EXPECT_FALSE(card->hideButton()->isVisible());
    EXPECT_EQ(card->cancelButton()->text(), L10n::text(K::cancelExport));
    EXPECT_EQ(card->percentLabel()->text(), QStringLiteral("42.5%"));
    EXPECT_EQ(card->segmentPercentLabel()->text(), L10n::text(K::segmentProgress, {QStringLiteral("12.3")}));
    EXPECT_EQ(card->bar()->value(), 425);
    card->cancelButton()->click();

    // The export flag stays true; the proxy flag alone changes the title, the cancel text and the
    // hide button.
    s.isGeneratingProxy = true;
    window.setSnapshot(s);
    // The same pointer also means that the card variable may still be used below. A rebuilt card
    // would leave it dangling.
    EXPECT_EQ(window.progressCard(), card); // updated in place
    EXPECT_EQ(card->titleLabel()->text(), L10n::text(K::proxyGenerating));
    EXPECT_TRUE(card->hideButton()->isVisible());
    EXPECT_EQ(card->cancelButton()->text(), L10n::text(K::cancelProxy));
    card->hideButton()->click();
    card->cancelButton()->click();
    // The first entry is from the export phase, the other two from the proxy phase: both kinds of
    // cancel reach the same callback.
    EXPECT_EQ(calls.log, (QStringList{"cancel", "hide", "cancel"}));
}

TEST(ProgressWindow, DetailSectionsAppearWithTheirValues)
{
    // The actions are left empty because this test presses no button.
    ProgressWindow window({});
    window.show();
    ProgressWindowSnapshot s;
    s.isExporting = true;
    s.progress.exportFormat = QStringLiteral("MP4"); // without a type: no export section
    window.setSnapshot(s);
    ExportProgressCard *card = window.progressCard();
    EXPECT_FALSE(card->exportSection()->isVisible());
    EXPECT_FALSE(card->ffmpegSection()->isVisible());

    s.progress.exportType = QStringLiteral("custom");
    s.progress.exportParams = {QStringLiteral("-c:v"), QStringLiteral("libx264")};
    s.progress.elapsed = QStringLiteral("0:01:00");
    s.progress.overallPercent = 25;
    window.setSnapshot(s);
    EXPECT_TRUE(card->exportSection()->isVisible());
    EXPECT_EQ(card->exportCells().size(), 2);
    EXPECT_TRUE(card->paramsLabel()->isVisible());
    EXPECT_EQ(card->paramsLabel()->text(), QStringLiteral("-c:v libx264"));
    EXPECT_FALSE(card->extraParamsLabel()->isVisible());
    EXPECT_TRUE(card->ffmpegSection()->isVisible());
    // The size is asserted, not just expected, since the next line reads the second cell.
    ASSERT_EQ(card->ffmpegCells().size(), 2);
    // The remaining time is derived from the elapsed time and the share done: 25% took 60 s, so
    // the other 75% takes 60 × 75 / 25 = 180 s, or "3m".
    EXPECT_EQ(card->ffmpegCells().at(1).value, QStringLiteral("3m"));

    // The next event with more figures regrows the grid; the same labels only change values.
    s.progress.fps = QStringLiteral("29.97");
    window.setSnapshot(s);
    // The frame rate now comes first, so a cell's position depends on which figures are present.
    EXPECT_EQ(card->ffmpegCells().at(0).value, QStringLiteral("29.97 fps"));
    s.progress.elapsed = QStringLiteral("0:02:00");
    window.setSnapshot(s);
    // Reads the labels themselves and not ffmpegCells(), to show that the new values reached the
    // widgets. With 120 s elapsed at 25%, the remaining time is 360 s, or "6m". fullText() is used
    // because the visible text may be shortened.
    const auto values = card->ffmpegSection()->findChildren<ElidedLabel *>();
    QStringList shown;
    for (auto *v : values)
        shown << v->fullText();
    EXPECT_TRUE(shown.contains(QStringLiteral("0:02:00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("6m")));
}

// Replacing files needs a deliberate click, so Return must do nothing while this card is up,
// unlike on the result card.
TEST(ProgressWindow, OverwriteCardAsksWithoutKeys)
{
    Calls calls;
    ProgressWindow window(calls.actions());
    window.show();
    ProgressWindowSnapshot s;
    s.overwritePaths = QStringList{QStringLiteral("/out/holiday/Segment 1.mp4")};
    window.setSnapshot(s);
    ASSERT_TRUE(window.overwriteCard());
    EXPECT_EQ(window.overwriteCard()->pathList()->text(), s.overwritePaths->first());
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(calls.log.isEmpty());
    // Cancelling does not take the card away, as the snapshot still holds the paths; that is why
    // the confirm button can be clicked right after.
    window.overwriteCard()->cancelButton()->click();
    window.overwriteCard()->confirmButton()->click();
    EXPECT_EQ(calls.log, (QStringList{"cancelOverwrite", "confirmOverwrite"}));
}

TEST(ProgressWindow, CompletionWithReceiptAndReturnActsAsDone)
{
    Calls calls;
    ProgressWindow window(calls.actions());
    window.show();
    ProgressWindowSnapshot s;
    s.completionReceipt = receiptWith(3);
    // A non-zero amount brings up the discarded row; the receipts in ReceiptVariants leave it
    // unset and have none.
    s.completionReceipt->discardedBytes = 4096;
    s.completionMessage = QStringLiteral("Saved 3 files");
    window.setSnapshot(s);
    ExportResultCard *card = window.resultCard();
    ASSERT_TRUE(card && card->receiptView());
    EXPECT_EQ(card->titleLabel()->text(), L10n::text(K::receiptTitle));
    EXPECT_TRUE(card->receiptView()->savedBlock());
    // Three outputs of 1,000,000 bytes from a source of 10,000,000 leave 7,000,000 saved, which is
    // 70%.
    EXPECT_EQ(card->receiptView()->savedPercentLabel()->text(), QStringLiteral("70%"));
    EXPECT_TRUE(card->receiptView()->bar());
    EXPECT_TRUE(card->receiptView()->discardedRow());
    EXPECT_FALSE(card->receiptView()->itemsScroll());
    EXPECT_EQ(card->receiptView()->itemRows().size(), 3);
    // With a receipt in the body, the completion message moves to the footer. Without one it is
    // the body text, as the proxy test shows.
    ASSERT_TRUE(card->footer()->messageLabel());
    EXPECT_EQ(card->footer()->messageLabel()->text(), *s.completionMessage);
    ASSERT_TRUE(card->footer()->openFolderButton());
    card->footer()->openFolderButton()->click();
    // Opening the folder does not dismiss the result, so Return still finds the card and acts as
    // Done.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(calls.log, (QStringList{"open /out/holiday", "dismissCompletion"}));
}

// Builds the view directly, to cover when the savings and the scroll area appear.
TEST(ProgressWindow, ReceiptVariants)
{
    struct Case {
        const char *name;
        ExportReceipt receipt;
        bool saved;
        bool scrolls;
    };
    ExportReceipt emptySource = receiptWith(1);
    // With a source of 0 bytes there is no percentage to work out, so the savings block and its
    // bar must be left out.
    emptySource.sourceSize = 0;
    // The first case does not cover the full timeline, so its size is not compared with the
    // source. The last two sit on either side of the scrolling limit: six rows are laid out
    // plainly, seven scroll.
    const QList<Case> cases = {
        {"one segment", receiptWith(1, false), false, false},
        {"empty source", emptySource, false, false},
        {"six rows plain", receiptWith(6), true, false},
        {"seven rows scroll", receiptWith(7), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExportReceiptView view(c.receipt, nullptr);
        EXPECT_EQ(view.savedBlock() != nullptr, c.saved);
        EXPECT_EQ(view.bar() != nullptr, c.saved);
        EXPECT_EQ(view.itemsScroll() != nullptr, c.scrolls);
        if (view.itemsScroll()) {
            // The view is neither shown nor resized here, so this height must already be in place
            // when the constructor returns.
            EXPECT_EQ(view.itemsScroll()->height(), 220);
        }
        EXPECT_FALSE(view.discardedRow());
    }
}

TEST(ProgressWindow, ReceiptListsOutputsThatWereNotWrittenWithTheirReason)
{
    ExportReceipt receipt = receiptWith(2);
    // The file system's text, folder names and all, is shown as it is.
    const QString reason = QStringLiteral("/out/<b>B</b>: Not a directory");
    // "Segment 2" is also among the written items, and both row counts below hold: failed rows are
    // listed in addition to item rows and replace none.
    receipt.failedItems = {{QStringLiteral("Segment 2"), reason}};
    ExportReceiptView view(receipt, nullptr);
    // The geometry check further down needs a real layout, so the view gets a width and is shown
    // first.
    view.resize(520, view.sizeHint().height());
    view.show();
    EXPECT_EQ(view.itemRows().size(), 2);
    ASSERT_EQ(view.failedRows().size(), 1);
    QWidget *row = view.failedRows().first();
    // The labels are looked up by object name, so renaming "name", "status" or "reason" in the
    // view makes these lookups return null.
    EXPECT_EQ(row->findChild<ElidedLabel *>(QStringLiteral("name"))->fullText(), QStringLiteral("Segment 2"));
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("status"))->text(),
              L10n::text(L10nPlatformKeys::Export::notWritten));
    // The reason is shown whole, wrapping at the card's edge, never elided.
    auto *shownReason = row->findChild<QLabel *>(QStringLiteral("reason"));
    ASSERT_TRUE(shownReason);
    QString shown = shownReason->text();
    // The label may contain zero-width spaces, which let a long path wrap; they are invisible, so
    // they are dropped before comparing.
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, reason);
    EXPECT_EQ(shownReason->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shownReason->wordWrap());
    EXPECT_LE(shownReason->geometry().right(), row->width());
    EXPECT_TRUE(row->isVisible());
}

TEST(ProgressWindow, ReceiptNamesTheTracksAnOutputConverted)
{
    ExportReceipt receipt = receiptWith(2);
    const QString conversion = QStringLiteral("audio track 1 (pcm_u8) converted to ALAC");
    // Only the second output has a conversion. The first row must then have no such label at all,
    // not an empty one.
    receipt.items[1].conversions = {conversion};
    ExportReceiptView view(receipt, nullptr);
    view.resize(520, view.sizeHint().height());
    view.show();
    ASSERT_EQ(view.itemRows().size(), 2);
    EXPECT_FALSE(view.itemRows().at(0)->findChild<QLabel *>(QStringLiteral("conversion")));
    auto *shown = view.itemRows().at(1)->findChild<QLabel *>(QStringLiteral("conversion"));
    ASSERT_TRUE(shown);
    QString text = shown->text();
    text.remove(QChar(0x200B));
    EXPECT_EQ(text, conversion);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shown->isVisible());
}

// A result without a receipt has no folder to open, so Done is the only button, and clicking it or
// pressing Enter must do the same thing.
TEST(ProgressWindow, ProxyCompletionAndErrorHaveOnlyDone)
{
    Calls calls;
    ProgressWindow window(calls.actions());
    window.show();
    ProgressWindowSnapshot s;
    s.completionMessage = QStringLiteral("Proxy ready");
    window.setSnapshot(s);
    ExportResultCard *card = window.resultCard();
    EXPECT_EQ(card->titleLabel()->text(), L10n::text(K::successTitle));
    ASSERT_TRUE(card->bodyLabel());
    EXPECT_EQ(card->bodyLabel()->text(), QStringLiteral("Proxy ready"));
    EXPECT_FALSE(card->footer()->openFolderButton());
    EXPECT_FALSE(card->footer()->messageLabel());

    s = {};
    s.errorMessage = QStringLiteral("failed");
    window.setSnapshot(s);
    // The card is fetched again because the one held in the variable above belongs to the previous
    // snapshot and may be gone.
    EXPECT_EQ(window.resultCard()->titleLabel()->text(), L10n::text(K::failureTitle));
    window.resultCard()->footer()->doneButton()->click();
    // This is the keypad's Enter; the other tests send Return. The click before it left the card
    // in place, so the error is dismissed a second time.
    QTest::keyClick(&window, Qt::Key_Enter);
    EXPECT_EQ(calls.log, (QStringList{"dismissError", "dismissError"}));
}

// A batch that stopped part-way (a full disk): the error, then what it had
// written before the stop and what it had not, and their folder.
TEST(ProgressWindow, AStoppedRunsErrorListsWhatItWroteAndOpensTheirFolder)
{
    Calls calls;
    ProgressWindow window(calls.actions());
    window.show();
    ProgressWindowSnapshot s;
    s.errorMessage = QStringLiteral("“b.mp4” is incomplete and has been removed. The disk is full.");
    window.setSnapshot(s);
    ASSERT_TRUE(window.resultCard());
    // An error alone offers neither a list nor a folder button; both depend on the failure receipt
    // added below.
    EXPECT_FALSE(window.resultCard()->receiptView());
    EXPECT_FALSE(window.resultCard()->footer()->openFolderButton());

    // Only the written outputs change: the card follows.
    ExportReceipt written = receiptWith(1, false);
    written.failedItems = {{QStringLiteral("Segment 2"), QStringLiteral("stopped")},
                           {QStringLiteral("Segment 3"), QStringLiteral("stopped")}};
    // The error text stays the same, so the window has to notice a change in the receipt alone.
    s.failureReceipt = written;
    window.setSnapshot(s);
    ExportResultCard *card = window.resultCard();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isFailure());
    EXPECT_EQ(card->titleLabel()->text(), L10n::text(K::failureTitle));
    ASSERT_TRUE(card->bodyLabel());
    EXPECT_EQ(card->bodyLabel()->text(), *s.errorMessage);
    ASSERT_TRUE(card->receiptView());
    EXPECT_EQ(card->receiptView()->itemRows().size(), 1);
    EXPECT_EQ(card->receiptView()->failedRows().size(), 2);
    // The receipt does not cover the full timeline, so no savings are claimed even though one
    // output was written.
    EXPECT_FALSE(card->receiptView()->savedBlock());
    EXPECT_TRUE(card->receiptView()->isVisible());
    ASSERT_TRUE(card->footer()->openFolderButton());
    card->footer()->openFolderButton()->click();
    QTest::keyClick(&window, Qt::Key_Return);
    // The folder comes from the failure receipt, and Return dismisses an error here, not a
    // completion, although a receipt is shown.
    EXPECT_EQ(calls.log, (QStringList{"open /out/holiday", "dismissError"}));
}
