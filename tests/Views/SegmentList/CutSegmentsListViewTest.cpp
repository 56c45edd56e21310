/*
 * Drives a CutSegmentsListView with synthetic mouse, focus and key events and checks the results
 * in the store, the controller, the model and the overlays. The fixture stacks three layers: a
 * store and player from the base class, a controller over both, and a view that reaches them
 * through its environment. Edits enter through the view, the controller or the store, and the
 * tests read them back from the model's rows or from the widgets. Segments and seams alternate in
 * those rows, so segment n is row 2n and the seam of cut point n is row 2n + 1. Overlays, dialogs
 * and layout may settle after the call that causes them, so tests wait on a condition before they
 * rely on one.
 */
#include "support/AsyncTest.h"
#include "support/CutPointStoreFixture.h"
#include "support/FakeSegmentExportRequester.h"
#include "support/WidgetReach.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/InlineRenameField.h"
#include "DesignSystem/Components/RenameLineEdit.h"
#include "DesignSystem/Components/StatusView.h"
#include "DesignSystem/MotionSupport.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Stores/HoverTooltipState.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Segment/SegmentListModel.h"
#include "Views/SegmentList/CutSegmentsAvailableStats.h"
#include "Views/SegmentList/CutSegmentsListView.h"
#include "Views/SegmentList/SegmentListDelegate.h"
#include "Views/SegmentList/SegmentRowButton.h"
#include "Views/SegmentList/SegmentRowOverlay.h"
#include "Views/SegmentList/SegmentSeamOverlay.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace Keys = L10nKeys::SegmentList;

// The panel on a 100 s video cut at 10 and 20 (three segments), in a window.
class CutSegmentsListViewTest : public CutPointStoreTestBase
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the controller is built on its store and player.
        CutPointStoreTestBase::SetUp();
        build({10, 20});
        controller = std::make_unique<SegmentListController>(store.get(), &player);
        SegmentListEnvironment environment;
        environment.controller = controller.get();
        window = std::make_unique<QWidget>();
        window->resize(800, 500);
        // The window is the parent, so Qt deletes the view together with it.
        view = new CutSegmentsListView(environment, {}, window.get());
        view->setGeometry(0, 0, 800, 500);
        window->show();
        // Hover, focus and visibility checks need a window that is really on screen. A fatal
        // failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // Teardown runs from the top layer down: the window takes the view with it while the
        // controller still exists, and the controller goes before the store and player it was
        // given pointers to.
        window.reset();
        controller.reset();
        CutPointStoreTestBase::TearDown();
    }

    // The rectangle is in viewport coordinates, which is why the tests send mouse moves to the
    // viewport and not to the list. It is read afresh on each call, so it follows resizing and
    // scrolling.
    QRect itemRect(int row) const { return view->listView()->visualRect(controller->model()->index(row)); }

    // Takes the dialog's getter as a member pointer, so one helper serves the merge, clear-all and
    // error boxes. The getter is polled because the box may not exist yet. On a timeout the test
    // is marked failed but goes on, and the result can be null, so callers assert it before use.
    QMessageBox *waitForDialog(QMessageBox *(CutSegmentsListView::*which)() const)
    {
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return (view->*which)() && (view->*which)()->isVisible(); }));
        return (view->*which)();
    }

    // Matches the exact label, so callers pass the same localized string the dialog uses. Returns
    // null when no button has that text or the match is not a QPushButton.
    static QPushButton *buttonWithText(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == text)
                return qobject_cast<QPushButton *>(b);
        }
        return nullptr;
    }

    std::unique_ptr<SegmentListController> controller;
    std::unique_ptr<QWidget> window;
    // Owned by the window, so it dangles once the window is reset and must not be deleted by hand.
    CutSegmentsListView *view = nullptr;
};

TEST_F(CutSegmentsListViewTest, ShowsRowSeamRowAndSwitchesFormAt720)
{
    SegmentListModel *m = controller->model();
    // Two cuts make three segments with two seams between them: 3 + 2 = 5 rows, with the seams at
    // the odd indexes.
    ASSERT_EQ(m->rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(m->item(r).isSeam, r % 2 == 1) << r;
    // QRect::bottom() is top + height - 1. A 40 px row at 0 ends at 39 and the next starts at 40,
    // so the check reads 39 < 41. It fails once rows overlap by more than a pixel.
    EXPECT_LT(itemRect(0).bottom(), itemRect(1).top() + 1);
    EXPECT_LT(itemRect(1).bottom(), itemRect(2).top() + 1);

    // 720 is the narrowest wide form and 719 the widest compact one. Going back to 720 proves that
    // the switch also works in reverse.
    struct Case {
        int width;
        bool compact;
    } cases[] = {{720, false}, {719, true}, {720, false}};
    for (const Case &c : cases) {
        view->resize(c.width, 500);
        // Read straight after the resize, so the form has to change within the resize itself. The
        // header's layout may follow later and is waited for below.
        EXPECT_EQ(view->isCompact(), c.compact) << c.width;
        // The compact header puts the statistics on a second line, under the title.
        const auto statsOnSecondLine = [&] {
            // Both tops are mapped into the view, since the label and the button may have
            // different parents. The 4 px margin below lets them differ a little while still
            // sharing a line.
            const int statsTop = view->statsLabel()->mapTo(view, QPoint(0, 0)).y();
            const int moreTop = view->moreButton()->mapTo(view, QPoint(0, 0)).y();
            return statsTop > moreTop + 4;
        };
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return statsOnSecondLine() == c.compact; })) << c.width;
        EXPECT_GT(itemRect(0).height(), 0);
    }
    EXPECT_GT(view->listView()->visualRect(m->index(0)).height(), 0);
}

TEST_F(CutSegmentsListViewTest, KeepUpperPreviewOnSeamOneThenConfirmMergesDownward)
{
    store->setSegmentName(1, QStringLiteral("Upper"));
    store->setSegmentName(2, QStringLiteral("Lower"));
    // Row 3 is the seam between segments 1 and 2, hence cut point 1, the one at 20 s.
    QTest::mouseMove(view->listView()->viewport(), itemRect(3).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->seamOverlay()->isVisible(); }));
    EXPECT_EQ(view->seamOverlay()->cutPointIndex(), 1);

    auto *keepUpper = view->seamOverlay()->keepUpperButton();
    // The event is sent directly to the button, so the preview does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(keepUpper, &enter);
    // Rows 2 and 4 are segments 1 and 2, the two sides of the seam. Segment 0 in row 0 takes no
    // part in the merge and must stay without a role.
    EXPECT_EQ(controller->model()->item(2).mergeRole, SegmentMergeRole::keep);
    EXPECT_EQ(controller->model()->item(4).mergeRole, SegmentMergeRole::absorb);
    EXPECT_EQ(controller->model()->item(0).mergeRole, std::nullopt);

    keepUpper->click();
    QMessageBox *box = waitForDialog(&CutSegmentsListView::mergeDialog);
    ASSERT_TRUE(box);
    // The absorbed segment is named first and the kept one second.
    EXPECT_EQ(box->text(), L10n::text(Keys::mergeBackward, {"Lower", "Upper"}));
    QPushButton *remove = buttonWithText(box, L10n::text(Keys::deleteButton));
    ASSERT_TRUE(remove);
    remove->click();
    // Confirming removes the cut at 20, so segment 1 now runs from 10 to the end and keeps the
    // upper name. Two segments and one seam leave three rows.
    EXPECT_EQ(store->cutPoints(), (QList<double>{10}));
    EXPECT_EQ(store->segmentDisplayName(1), QStringLiteral("Upper"));
    EXPECT_EQ(controller->model()->rowCount(), 3);
}

TEST_F(CutSegmentsListViewTest, RenameInPlaceToSpacesStoresNoName)
{
    // The segment starts with a name, so the test can tell a name that was cleared from one that
    // was never set.
    store->setSegmentName(0, QStringLiteral("Named"));
    QTest::mouseMove(view->listView()->viewport(), itemRect(0).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->isVisible(); }));
    EXPECT_EQ(view->rowOverlay()->segmentId(), 0);
    controller->beginRename(0);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->nameField()->isEditing(); }));
    // Emitting the signal stands in for typing and pressing Return. Text made of spaces must clear
    // the stored name to nullopt, not save the spaces or an empty string, and the commit must also
    // end the edit.
    Q_EMIT view->rowOverlay()->nameField()->committed(QStringLiteral("   "));
    EXPECT_EQ(store->segments()[0].name, std::nullopt);
    EXPECT_FALSE(view->rowOverlay()->nameField()->isEditing());
}

TEST_F(CutSegmentsListViewTest, ClearAllAsksWithTheCountAndOneUndoRestores)
{
    ASSERT_TRUE(view->clearAllAction()->isEnabled());
    view->clearAllAction()->trigger();
    QMessageBox *box = waitForDialog(&CutSegmentsListView::clearAllDialog);
    ASSERT_TRUE(box);
    // The number is that of cut points, 2, not of the 3 segments.
    EXPECT_EQ(box->text(), L10n::text(Keys::clearCutPointsMessage, {2}));
    EXPECT_TRUE(box->text().contains(QLatin1Char('2')));
    buttonWithText(box, L10n::text(Keys::clearCutPointsConfirm))->click();
    EXPECT_TRUE(store->cutPoints().isEmpty());
    EXPECT_FALSE(view->clearAllAction()->isEnabled());
    // A single undo has to bring both points back, so clearing must be recorded as one step and
    // not one per cut.
    store->undoCutPoint();
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20}));
}

TEST_F(CutSegmentsListViewTest, ExportControlsOnlyWithTheExportWorkflow)
{
    // isVisibleTo() asks whether the button would show if the view did, so the answer does not
    // depend on the window's own state.
    EXPECT_FALSE(view->batchButton()->isVisibleTo(view));
    EXPECT_FALSE(view->extractAudioAction()->isVisible());
    QTest::mouseMove(view->listView()->viewport(), itemRect(2).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->isVisible(); }));
    EXPECT_FALSE(view->rowOverlay()->exportVideoButton()->isVisibleTo(view));

    FakeSegmentExportRequester exports;
    // The requester lives on this test's stack, so the controller is set back to nullptr before
    // the test returns.
    controller->setExportRequester(&exports);
    EXPECT_TRUE(view->batchButton()->isVisibleTo(view));
    EXPECT_TRUE(view->batchButton()->isEnabled());
    view->batchButton()->click();
    EXPECT_EQ(exports.calls, QStringList{"batch"});

    // Everything discarded: the button is off and a click says why.
    for (int i = 0; i < 3; ++i)
        store->toggleDiscardSegment(i);
    // None of the three segments was discarded before, so one toggle each discards them all and
    // nothing is left to export.
    EXPECT_FALSE(view->batchButton()->isEnabled());
    // Called on the controller because a disabled button ignores clicks. The call list checked
    // below still holds the single earlier batch, so this attempt never reached the requester.
    controller->handleBatchExport();
    QMessageBox *alert = waitForDialog(&CutSegmentsListView::errorAlert);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), L10n::text(Keys::noExportableBatch));
    EXPECT_EQ(exports.calls, QStringList{"batch"});
    alert->buttons().first()->click();
    // Closing the alert must also clear the controller's error, not just hide the box.
    EXPECT_FALSE(controller->exportError());
    controller->setExportRequester(nullptr);
}

TEST_F(CutSegmentsListViewTest, WithoutSegmentsTheEmptyStateOffersACut)
{
    const double length = player.length;
    player.length = 0; // no duration: no segments
    // n cuts leave n + 1 segments, so clearing them is not enough to empty the list. The zero
    // duration set just before is what brings the row count to 0.
    store->clearAllCutPoints();
    ASSERT_EQ(controller->model()->rowCount(), 0);
    EXPECT_TRUE(view->emptyView()->isVisible());
    EXPECT_FALSE(view->listView()->isVisible());

    player.length = length;
    // The empty state's button cuts at the player's current time, so this becomes the new cut
    // point. One cut gives two segments and a seam, three rows in all.
    player.time = 40;
    ASSERT_TRUE(view->emptyView()->primaryButton());
    view->emptyView()->primaryButton()->click();
    EXPECT_EQ(store->cutPoints(), QList<double>{40});
    EXPECT_TRUE(view->listView()->isVisible());
    EXPECT_EQ(controller->model()->rowCount(), 3);
}

TEST_F(CutSegmentsListViewTest, RowsAndSeamsTakeTheirHeightsInEachForm)
{
    // 800 is above the 720 px switch and 600 below it, so the cases cover the wide and the compact
    // row height. Seams keep 20 px in both.
    struct Case {
        int width;
        int rowHeight;
    } cases[] = {{800, 40}, {600, 55}};
    for (const Case &c : cases) {
        view->resize(c.width, 500);
        // Waits for the relayout after the resize. The two checks below read the other rows
        // without waiting and rely on this one.
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return itemRect(0).height() == c.rowHeight; }))
            << c.width << " " << itemRect(0).height();
        EXPECT_EQ(itemRect(2).height(), c.rowHeight) << c.width;
        EXPECT_EQ(itemRect(1).height(), 20) << c.width;
    }
}

// However short the panel, the list scrolls far enough for its last row to
// show whole (with the controls on its second line in the compact form), in
// either form and after a switch between them.
TEST_F(CutSegmentsListViewTest, ScrolledToTheEndTheLastRowIsWhole)
{
    store->clearAllCutPoints();
    build({10, 20, 30, 40, 50, 60, 70});
    const int last = controller->model()->rowCount() - 1;
    // Seven cuts make 8 segments and 7 seams, 15 rows, so the last index is 14.
    ASSERT_EQ(last, 14);
    // The rows need 8 × 40 + 7 × 20 = 460 px in the wide form and 8 × 55 + 7 × 20 = 580 px in the
    // compact one, so all of these heights force scrolling. The forms are mixed so that a scroll
    // range left over from the previous form would show up.
    const struct {
        QSize size;
        bool compact;
    } cases[] = {{{800, 220}, false}, {{478, 200}, true}, {{478, 160}, true}, {{800, 160}, false}, {{600, 260}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "×" + std::to_string(c.size.height()));
        window->resize(c.size);
        // The window has no layout that sizes the view, so both are resized by hand.
        view->setGeometry(QRect(QPoint(), c.size));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->isCompact() == c.compact; }));
        QScrollBar *bar = view->listView()->verticalScrollBar();
        const int rowHeight = c.compact ? SegmentListDelegate::compactRowHeight : SegmentListDelegate::wideRowHeight;
        // The scroll range depends on the row heights, so the bar's maximum is read after the rows
        // have their new height.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return itemRect(last).height() == rowHeight; }));
        // Scrolled as a user does, to the end of what the bar offers.
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        // What a user sees of the list: the part of its viewport the window shows.
        const QRect shown = WidgetReach::shownInWindow(view->listView()->viewport());
        // The row is moved from viewport to window coordinates, to be compared with the shown
        // part.
        const QRect row = itemRect(last).translated(WidgetReach::inWindow(view->listView()->viewport()).topLeft());
        EXPECT_TRUE(shown.contains(row)) << "row " << row.y() << "+" << row.height() << " in the shown part "
                                         << shown.y() << "+" << shown.height() << ", scroll " << bar->value() << "/"
                                         << bar->maximum();
    }
}

TEST_F(CutSegmentsListViewTest, StatisticsTooltipIsMadeOnlyWhenShownAndFollowsThePointer)
{
    CutSegmentsAvailableStats *line = view->statsLine();
    // Edits refresh the line, never the tooltip's text while it is hidden.
    store->toggleDiscardSegment(1);
    store->setSegmentName(0, QStringLiteral("Intro"));
    // A discard and a rename have both refreshed the line by now, yet the count stays 0 because
    // the text is built on demand.
    EXPECT_EQ(line->tooltipBuilds(), 0);

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(line, &enter);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return line->tooltip() && line->tooltip()->isVisible(); }));
    EXPECT_EQ(line->tooltipBuilds(), 1);
    const QStringList lines = line->tooltip()->lines();
    ASSERT_GE(lines.size(), 3);
    // The title counts all three segments, including the discarded one.
    EXPECT_EQ(lines[1], L10n::text(Keys::statsTitle, {3}));
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(L10n::text(Keys::statsDiscarded)));
    // Top-aligned with the line, 4 px higher, centred on it.
    const QPoint lineTop = line->mapTo(line->window(), QPoint(line->width() / 2, 0));
    EXPECT_EQ(line->tooltip()->y(), lineTop.y() - 4);

    // While shown it follows the statistics.
    store->toggleDiscardSegment(1);
    // This second toggle takes the discard back, so the text is rebuilt and its discarded entry
    // disappears.
    EXPECT_GT(line->tooltipBuilds(), 1);
    EXPECT_FALSE(line->tooltip()->lines().join(QLatin1Char('\n')).contains(L10n::text(Keys::statsDiscarded)));

    // Onto the tooltip in time, then off both: gone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(line, &leave);
    // The order matters: the tooltip is marked as hovered before the anchor is released, so one of
    // the two holds it open throughout. Releasing both turns the state off at once, while the
    // widget may take longer to disappear.
    line->tooltipState()->setTooltipHovered(true);
    line->tooltipState()->setAnchorHovered(false);
    EXPECT_TRUE(line->tooltipState()->isVisible());
    line->tooltipState()->setTooltipHovered(false);
    EXPECT_FALSE(line->tooltipState()->isVisible());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !line->tooltip() || !line->tooltip()->isVisible(); }));
}

TEST_F(CutSegmentsListViewTest, SeamPreviewFollowsFocusAndShowsTheMergedDuration)
{
    QTest::mouseMove(view->listView()->viewport(), itemRect(1).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->seamOverlay()->isVisible(); }));
    SegmentSeamOverlay *seam = view->seamOverlay();
    // Row 1 is the seam of cut point 0, between the segments 0–10 s and 10–20 s.
    ASSERT_EQ(seam->cutPointIndex(), 0);

    seam->keepLowerButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return seam->keepLowerButton()->hasFocus(); }));
    // Keyboard focus starts the same preview as hovering, so the merge can be judged without a
    // mouse.
    EXPECT_EQ(controller->seamInteraction(), (SegmentSeamInteraction{0, SegmentMergePreview::keepLower}));

    // Passing over keep-upper and away returns the preview to the focused button.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(seam->keepUpperButton(), &enter);
    // The hovered button wins over the focused one. Focus itself has not moved, which is what lets
    // the leave event below restore keepLower.
    EXPECT_EQ(controller->seamInteraction(), (SegmentSeamInteraction{0, SegmentMergePreview::keepUpper}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(seam->keepUpperButton(), &leave);
    EXPECT_EQ(controller->seamInteraction(), (SegmentSeamInteraction{0, SegmentMergePreview::keepLower}));

    // The capsule shows the sum of both segments (10 s + 10 s).
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return seam->resultCapsule()->isVisible(); }));
    const QString twenty = TimeUtils::formatDuration(20);
    EXPECT_EQ(seam->resultCapsule()->text(), QStringLiteral("→ ") + L10n::text(Keys::mergeResult, {twenty}));
    // The accessible name leaves out the arrow, which is there just for the eye.
    EXPECT_EQ(seam->resultCapsule()->accessibleName(), L10n::text(Keys::mergeResult, {twenty}));
    EXPECT_EQ(SegmentSeamOverlay::capsuleText(20, true), QStringLiteral("→ ") + twenty);
    // The overlay is exactly as high as a seam row, 20 px.
    EXPECT_EQ(seam->height(), 20);
}

TEST_F(CutSegmentsListViewTest, RowMenuListsItsCommandsInOrder)
{
    FakeSegmentExportRequester exports;
    controller->setExportRequester(&exports);
    // With segment 1 discarded and segment 0 not, the two cases cover both wordings of the discard
    // entry.
    store->toggleDiscardSegment(1);
    const QString sep = QStringLiteral("---");
    struct Case {
        int segment;
        QString discardText;
    } cases[] = {{0, L10n::text(L10nKeys::Segment::discardLabel)}, {1, L10n::text(L10nKeys::Segment::undiscard)}};
    for (const Case &c : cases) {
        QTest::mouseMove(view->listView()->viewport(), itemRect(SegmentListModel::rowOfSegment(c.segment)).center());
        // The overlay is shared by the rows and moves between them, so the wait is for its segment
        // id. Being visible would not prove that it has reached the new row.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->segmentId() == c.segment; }));
        QMenu *menu = view->rowOverlay()->makeRowMenu();
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << (a->isSeparator() ? sep : a->text());
        // The order is also used by index below: entry 2 carries the export settings submenu and
        // entry 8 is the jump to the start, with separators counted.
        const QStringList expected{L10n::text(Keys::contextExport),
                                   L10n::text(Keys::contextExtractAudio),
                                   L10n::text(Keys::contextExportSettings),
                                   L10n::text(L10nKeys::Segment::groupContextSet),
                                   sep,
                                   c.discardText,
                                   L10n::text(L10nKeys::Segment::rename),
                                   sep,
                                   L10n::text(Keys::contextJumpStart),
                                   L10n::text(Keys::contextJumpEnd)};
        EXPECT_EQ(texts, expected) << c.segment;
        ASSERT_TRUE(menu->actions()[2]->menu());
        EXPECT_FALSE(menu->actions()[2]->menu()->actions().isEmpty());
        // The jumps keep the list where it is.
        menu->actions()[8]->trigger();
        EXPECT_FALSE(store->segmentSkip());
        // Turned on again so that the next pass sees the jump itself switch it off.
        store->setSegmentSkip(true);
        // The menu is made anew on each call and deleted here by the caller.
        delete menu;
    }
    controller->setExportRequester(nullptr);
}

TEST_F(CutSegmentsListViewTest, FoldsOnlyWhileCollapsible)
{
    LandscapePanelStore panels;
    SegmentListEnvironment environment;
    environment.controller = controller.get();
    environment.landscapePanelStore = &panels;
    // A second list beside the fixture's, this one with a panel store. It is deleted at the end of
    // the test because the store is a local, and the window would otherwise outlive it with the
    // list still inside.
    auto *list = new CutSegmentsListView(environment, {}, window.get());
    list->setGeometry(0, 0, 800, 500);
    list->show();
    EXPECT_TRUE(list->titleLabel()->isVisibleTo(list));
    EXPECT_FALSE(list->collapsibleTitle()->isVisibleTo(list));

    // Only a collapsible list whose own panel, primary, is the collapsed one hides its table. The
    // first case shows that a fixed list ignores the stored state, the third that folding the
    // other panel leaves this one open.
    struct Case {
        bool collapsible;
        LandscapePanelStore::CollapsedPanel collapsed;
        bool tableShown;
    } cases[] = {
        {false, LandscapePanelStore::CollapsedPanel::primary, true},
        {true, LandscapePanelStore::CollapsedPanel::primary, false},
        {true, LandscapePanelStore::CollapsedPanel::poi, true},
        {true, LandscapePanelStore::CollapsedPanel::none, true},
    };
    for (const Case &c : cases) {
        list->setCollapsible(c.collapsible);
        panels.setCollapsed(c.collapsed);
        EXPECT_EQ(list->listView()->isVisibleTo(list), c.tableShown) << c.collapsible << int(c.collapsed);
        EXPECT_EQ(list->collapsibleTitle()->isVisibleTo(list), c.collapsible);
        EXPECT_EQ(list->titleLabel()->isVisibleTo(list), !c.collapsible);
        // The title's arrow state follows the store even when the title is hidden: in the first
        // case it is not expanded although the table shows.
        EXPECT_EQ(list->collapsibleTitle()->isExpanded(), c.collapsed != LandscapePanelStore::CollapsedPanel::primary);
    }
    // The title's action folds and unfolds through the store.
    list->setCollapsible(true);
    panels.reset();
    list->collapsibleTitle()->click();
    EXPECT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::primary);
    delete list;
}

TEST_F(CutSegmentsListViewTest, FollowScrollGlidesToTheCentreOrJumpsUnderReduceMotion)
{
    // Many short segments so the list scrolls.
    store->clearAllCutPoints();
    // Cuts at 1 to 98 s make 99 segments, and segment i starts at i seconds. That is why i + 0.5
    // below always falls inside segment i.
    for (int i = 1; i < 99; ++i)
        addAt(i);
    ASSERT_EQ(controller->model()->segmentCount(), 99);
    QScrollBar *bar = view->listView()->verticalScrollBar();
    // Being off by up to one row height still counts as centred.
    const auto centred = [&](int segment) {
        const QRect r = itemRect(SegmentListModel::rowOfSegment(segment));
        return std::abs(r.center().y() - view->listView()->viewport()->height() / 2) <= r.height();
    };
    struct Case {
        bool reduceMotion;
        int segment;
    } cases[] = {{true, 60}, {false, 20}};
    // The first pass leaves the list at segment 60, so the glide to segment 20 has a long way to
    // go.
    for (const Case &c : cases) {
        MotionSupport::setReduceMotion(c.reduceMotion);
        store->setSegmentSkip(true);
        player.time = c.segment + 0.5; // inside segment `c.segment`
        store->updateActiveSegmentHighlight();
        ASSERT_EQ(store->lastActiveSegmentIndex(), c.segment);
        if (c.reduceMotion) {
            // One jump, no frames in between.
            QSignalSpy moves(bar, &QScrollBar::valueChanged);
            EXPECT_TRUE(AsyncTest::waitUntil([&] { return centred(c.segment); })) << bar->value();
            // The spy is created after the highlight has moved, so a count of 1 also means that
            // the jump runs later from the event loop and not inside that call.
            EXPECT_EQ(moves.size(), 1);
        } else {
            QSignalSpy moves(bar, &QScrollBar::valueChanged);
            EXPECT_TRUE(AsyncTest::waitUntil([&] { return centred(c.segment); }));
            // A separate wait, because a glide is told from a jump by the number of value changes,
            // not by where it ends.
            EXPECT_TRUE(AsyncTest::waitUntil([&] { return moves.size() > 1; })); // it glides there
        }
    }
    // The setting is static and would carry over into later tests.
    MotionSupport::setReduceMotion(false);
}

TEST_F(CutSegmentsListViewTest, ClickingTheNameRenamesInPlace)
{
    // Keyboard focus goes to widgets of the active window, and the typing below needs it.
    window->activateWindow();
    QTest::mouseMove(view->listView()->viewport(), itemRect(2).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->segmentId() == 1; }));
    InlineRenameField *name = view->rowOverlay()->nameField();
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(10, name->height() / 2));
    // The focus lands on a child of the name field and not on the field itself, so the keys are
    // sent to whichever widget has it.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return QApplication::focusWidget() != nullptr
                                              && name->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(controller->renamingSegmentId(), 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Harbour"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(store->segments()[1].name, QStringLiteral("Harbour"));
    EXPECT_FALSE(controller->renamingSegmentId());
}

// The main window keeps a second list for the portrait layout, hidden, on the
// same controller: its row must not take the focus from the field being typed in.
TEST_F(CutSegmentsListViewTest, RenameKeepsTheFocusWhileAHiddenTwinListHearsTheSameRequest)
{
    SegmentListEnvironment environment;
    environment.controller = controller.get();
    auto *twin = new CutSegmentsListView(environment, {false, false}, window.get());
    twin->setGeometry(0, 0, 800, 500);
    twin->hide();
    // The twin's overlay last showed the same row, as after a layout switch.
    twin->show();
    // The twin has to be visible to receive the hover that puts its overlay on segment 1. It is
    // hidden again afterwards with that segment remembered.
    QTest::mouseMove(twin->listView()->viewport(), twin->listView()->visualRect(controller->model()->index(2)).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return twin->rowOverlay()->segmentId() == 1; }));
    twin->hide();
    // Both lists cover the same area, so the tested one is brought to the front.
    view->raise();

    window->activateWindow();
    QTest::mouseMove(view->listView()->viewport(), itemRect(2).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->segmentId() == 1; }));
    InlineRenameField *name = view->rowOverlay()->nameField();
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(10, name->height() / 2));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return QApplication::focusWidget() != nullptr
                                              && name->isAncestorOf(QApplication::focusWidget()); }));
    // Both lists' focus requests run on the next turns of the event loop.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // Checked a second time after the extra turns, since a late request from the twin could take
    // the focus after the first wait had passed.
    ASSERT_TRUE(QApplication::focusWidget() && name->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(controller->renamingSegmentId(), 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Harbour"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(store->segments()[1].name, QStringLiteral("Harbour"));
    EXPECT_FALSE(controller->renamingSegmentId());
}

// An entry of the "more" menu that opens a dialog takes the pointer away
// without the button hearing it leave; the button must not stay lit.
TEST_F(CutSegmentsListViewTest, TheMoreButtonIsUnlitOnceItsMenuClosesElsewhere)
{
    QToolButton *more = view->moreButton();
    ASSERT_TRUE(more->menu());
    // The lower left corner of the 800 × 500 window, well away from the button.
    QCursor::setPos(window->mapToGlobal(QPoint(5, 495)));
    // underMouse() reads this attribute, so setting it by hand gives the lit state without relying
    // on a real enter event.
    more->setAttribute(Qt::WA_UnderMouse, true); // the pointer came in over it
    more->menu()->popup(more->mapToGlobal(QPoint(0, more->height())));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return more->menu()->isVisible(); }));
    more->menu()->hide();
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !more->underMouse(); }));

    // Closed with the pointer still over it, it stays lit.
    QCursor::setPos(more->mapToGlobal(more->rect().center()));
    more->setAttribute(Qt::WA_UnderMouse, true);
    more->menu()->popup(more->mapToGlobal(QPoint(0, more->height())));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return more->menu()->isVisible(); }));
    more->menu()->hide();
    // The expected result is that nothing changes, so there is no condition to wait for. A few
    // turns of the event loop give any deferred update the chance to run first.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(more->underMouse());
}

TEST_F(CutSegmentsListViewTest, AnEndedPreviewFadesOutUnlessMotionIsReduced)
{
    for (bool reduce : {false, true}) {
        MotionSupport::setReduceMotion(reduce);
        controller->handleSeamHover(1, true);
        controller->updateSeamPreview(1, SegmentMergePreview::keepLower);
        // The preview must be fully in before it ends, so that there is something to fade out.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->delegate()->mergeAmount() == 1.0; }));
        controller->updateSeamPreview(1, std::nullopt);
        // The model drops the role at once. The fade exists only in the delegate, which keeps
        // painting the old preview for a while.
        EXPECT_EQ(controller->model()->item(2).mergeRole, std::nullopt);
        if (reduce) {
            EXPECT_EQ(view->delegate()->fadingMergeAmount(), 0.0);
        } else {
            // Read before the event loop runs again, so the fade cannot have finished yet.
            EXPECT_GT(view->delegate()->fadingMergeAmount(), 0.0);
            EXPECT_TRUE(AsyncTest::waitUntil([&] { return view->delegate()->fadingMergeAmount() == 0.0; }));
        }
        // Ends the hover so that the second pass starts without an active seam.
        controller->handleSeamHover(1, false);
    }
    MotionSupport::setReduceMotion(false);
}
