// The segment list against a real video store: the segments span the video,
// so they appear when its duration arrives, without any cut-point edit.
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Segment/SegmentListModel.h"
#include "support/AsyncTest.h"
#include "support/PlayerStoreFixture.h"
#include "Views/SegmentList/CutSegmentsAvailableStats.h"
#include "Views/SegmentList/CutSegmentsListView.h"

#include <QLabel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SegmentListVideoTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    // Runs before each test, so the test body can use the fixture's stores and player straight
    // away.
    void SetUp() override { makeVideoAndCutPointStores(); }
};

TEST_F(SegmentListVideoTest, OneSegmentAppearsWhenTheDurationArrives)
{
    // Declared before the window, so the controller outlives the view, which the window owns as
    // its child.
    SegmentListController controller(cuts.get(), store.get());
    SegmentListEnvironment environment;
    environment.controller = &controller;
    environment.videoStore = store.get();
    QWidget window;
    window.resize(800, 400);
    auto *view = new CutSegmentsListView(environment, {}, &window);
    view->setGeometry(0, 0, 800, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(controller.model()->rowCount(), 0);

    loadProbedVideo(QStringLiteral("/videos/harbour.mp4"), 40);
    // The player has to report as well: the duration of 40 comes with its ready status.
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 40);
    // With no cuts the single segment runs from 0 to 40, so there is one row and no seam row
    // beside it.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return controller.model()->rowCount() == 1; }));
    EXPECT_TRUE(view->listView()->isVisible());
    // Nothing is discarded, so 40 of 40 remain, which is 100 percent.
    EXPECT_EQ(view->statsLine()->percentLabel()->text(), CutSegmentsAvailableStats::percentText(100));
}

} // namespace
