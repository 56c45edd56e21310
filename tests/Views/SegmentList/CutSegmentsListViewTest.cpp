#include "support/AsyncTest.h"
#include "support/CutPointStoreFixture.h"
#include "support/FakeSegmentExportRequester.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/InlineRenameField.h"
#include "DesignSystem/Components/StatusView.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Stores/SegmentListController.h"
#include "Stores/SegmentListModel.h"
#include "Views/SegmentList/CutSegmentsListView.h"
#include "Views/SegmentList/SegmentRowOverlay.h"
#include "Views/SegmentList/SegmentSeamOverlay.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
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
        CutPointStoreTestBase::SetUp();
        build({10, 20});
        controller = std::make_unique<SegmentListController>(store.get(), &player);
        SegmentListEnvironment environment;
        environment.controller = controller.get();
        window = std::make_unique<QWidget>();
        window->resize(800, 500);
        view = new CutSegmentsListView(environment, {}, window.get());
        view->setGeometry(0, 0, 800, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        controller.reset();
        CutPointStoreTestBase::TearDown();
    }

    QRect itemRect(int row) const { return view->listView()->visualRect(controller->model()->index(row)); }

    QMessageBox *waitForDialog(QMessageBox *(CutSegmentsListView::*which)() const)
    {
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return (view->*which)() && (view->*which)()->isVisible(); }));
        return (view->*which)();
    }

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
    CutSegmentsListView *view = nullptr;
};

TEST_F(CutSegmentsListViewTest, ShowsRowSeamRowAndSwitchesFormAt720)
{
    SegmentListModel *m = controller->model();
    ASSERT_EQ(m->rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(m->item(r).isSeam, r % 2 == 1) << r;
    EXPECT_LT(itemRect(0).bottom(), itemRect(1).top() + 1);
    EXPECT_LT(itemRect(1).bottom(), itemRect(2).top() + 1);

    struct Case {
        int width;
        bool compact;
    } cases[] = {{720, false}, {719, true}, {720, false}};
    for (const Case &c : cases) {
        view->resize(c.width, 500);
        EXPECT_EQ(view->isCompact(), c.compact) << c.width;
        // The compact header puts the statistics on a second line, under the title.
        const auto statsOnSecondLine = [&] {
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
    QTest::mouseMove(view->listView()->viewport(), itemRect(3).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->seamOverlay()->isVisible(); }));
    EXPECT_EQ(view->seamOverlay()->cutPointIndex(), 1);

    QToolButton *keepUpper = view->seamOverlay()->keepUpperButton();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(keepUpper, &enter);
    EXPECT_EQ(controller->model()->item(2).mergeRole, SegmentMergeRole::keep);
    EXPECT_EQ(controller->model()->item(4).mergeRole, SegmentMergeRole::absorb);
    EXPECT_EQ(controller->model()->item(0).mergeRole, std::nullopt);

    keepUpper->click();
    QMessageBox *box = waitForDialog(&CutSegmentsListView::mergeDialog);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), L10n::text(Keys::mergeBackward, {"Lower", "Upper"}));
    QPushButton *remove = buttonWithText(box, L10n::text(Keys::deleteButton));
    ASSERT_TRUE(remove);
    remove->click();
    EXPECT_EQ(store->cutPoints(), (QList<double>{10}));
    EXPECT_EQ(store->segmentDisplayName(1), QStringLiteral("Upper"));
    EXPECT_EQ(controller->model()->rowCount(), 3);
}

TEST_F(CutSegmentsListViewTest, RenameInPlaceToSpacesStoresNoName)
{
    store->setSegmentName(0, QStringLiteral("Named"));
    QTest::mouseMove(view->listView()->viewport(), itemRect(0).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->isVisible(); }));
    EXPECT_EQ(view->rowOverlay()->segmentId(), 0);
    controller->beginRename(0);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->nameField()->isEditing(); }));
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
    EXPECT_EQ(box->text(), L10n::text(Keys::clearCutPointsMessage, {2}));
    EXPECT_TRUE(box->text().contains(QLatin1Char('2')));
    buttonWithText(box, L10n::text(Keys::clearCutPointsConfirm))->click();
    EXPECT_TRUE(store->cutPoints().isEmpty());
    EXPECT_FALSE(view->clearAllAction()->isEnabled());
    store->undoCutPoint();
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20}));
}

TEST_F(CutSegmentsListViewTest, ExportControlsOnlyWithTheExportWorkflow)
{
    EXPECT_FALSE(view->batchButton()->isVisibleTo(view));
    EXPECT_FALSE(view->extractAudioAction()->isVisible());
    QTest::mouseMove(view->listView()->viewport(), itemRect(2).center());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return view->rowOverlay()->isVisible(); }));
    EXPECT_FALSE(view->rowOverlay()->exportVideoButton()->isVisibleTo(view));

    FakeSegmentExportRequester exports;
    controller->setExportRequester(&exports);
    EXPECT_TRUE(view->batchButton()->isVisibleTo(view));
    EXPECT_TRUE(view->batchButton()->isEnabled());
    view->batchButton()->click();
    EXPECT_EQ(exports.calls, QStringList{"batch"});

    // Everything discarded: the button is off and a click says why.
    for (int i = 0; i < 3; ++i)
        store->toggleDiscardSegment(i);
    EXPECT_FALSE(view->batchButton()->isEnabled());
    controller->handleBatchExport();
    QMessageBox *alert = waitForDialog(&CutSegmentsListView::errorAlert);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), L10n::text(Keys::noExportableBatch));
    EXPECT_EQ(exports.calls, QStringList{"batch"});
    alert->buttons().first()->click();
    EXPECT_FALSE(controller->exportError());
    controller->setExportRequester(nullptr);
}

TEST_F(CutSegmentsListViewTest, WithoutSegmentsTheEmptyStateOffersACut)
{
    const double length = player.length;
    player.length = 0; // no duration: no segments
    store->clearAllCutPoints();
    ASSERT_EQ(controller->model()->rowCount(), 0);
    EXPECT_TRUE(view->emptyView()->isVisible());
    EXPECT_FALSE(view->listView()->isVisible());

    player.length = length;
    player.time = 40;
    ASSERT_TRUE(view->emptyView()->primaryButton());
    view->emptyView()->primaryButton()->click();
    EXPECT_EQ(store->cutPoints(), QList<double>{40});
    EXPECT_TRUE(view->listView()->isVisible());
    EXPECT_EQ(controller->model()->rowCount(), 3);
}
