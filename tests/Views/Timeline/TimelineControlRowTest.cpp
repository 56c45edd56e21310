// The control row under the timeline picks the widest of its four
// arrangements that fits the width it is given, else the narrowest.
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/VideoStoreTestSupport.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Video/PlayerControlRow.h"
#include "Views/Video/PlayIconButton.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

struct ControlRowFixture {
    ControlRowFixture()
    {
        auto backend = std::make_unique<FakePlayerBackend>();
        VideoStore::Options options;
        options.scrubTimer = std::make_unique<ManualDelayTimer>();
        store = std::make_unique<VideoStore>(probes.probe(), std::move(backend), std::move(options));
        cuts = std::make_unique<CutPointStore>(store.get());
        // A child is sized exactly as asked (a window would be held at its
        // layout's minimum), like the timeline inside the main window.
        view = new TimelineView(store.get(), cuts.get(), nullptr, nullptr, &holder);
        holder.resize(2400, 200);
        holder.show();
    }

    int arrangementAt(int width)
    {
        view->resize(width, 80);
        QApplication::processEvents();
        return view->controlArrangement();
    }

    ScriptedProbe probes;
    std::unique_ptr<VideoStore> store;
    std::unique_ptr<CutPointStore> cuts;
    QWidget holder;
    TimelineView *view = nullptr;
};

} // namespace

TEST(TimelineControlRow, NarrowingStepsThroughTheArrangementsInOrder)
{
    ControlRowFixture f;
    const PlayerControlRow withSpeed(true, f.store.get(), nullptr);
    const int transport = withSpeed.sizeHint().width();
    const int play = withSpeed.playButton()->sizeHint().width();
    // Ideal widths: two slots, two 8-point spacers, the transport.
    const struct {
        int width;
        int arrangement;
    } cases[] = {
        {2000, 0},
        {2 * 188 + 16 + transport, 0},
        {2 * 188 + 16 + transport - 1, 1},
        {2 * 118 + 16 + transport, 1},
        {2 * 118 + 16 + transport - 1, 2},
        {2 * 84 + 16 + transport, 2},
        {2 * 84 + 16 + transport - 1, 3},
        {2 * 84 + 16 + play, 3},
        {60, 3}, // nothing fits: the last arrangement still shows
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.arrangementAt(c.width), c.arrangement) << "width " << c.width;
}

TEST(TimelineControlRow, AWiderSpeedLabelCanPushTheRowToANarrowerArrangement)
{
    ControlRowFixture f;
    const PlayerControlRow atOne(true, f.store.get(), nullptr);
    const int exactFit = 2 * 188 + 16 + atOne.sizeHint().width();
    ASSERT_EQ(f.arrangementAt(exactFit), 0);
    f.store->setSpeedLevel(1); // "0.25x" is wider than "1x"
    QApplication::processEvents();
    EXPECT_EQ(f.view->controlArrangement(), 1);
    f.store->setSpeedLevel(3);
    QApplication::processEvents();
    EXPECT_EQ(f.view->controlArrangement(), 0);
}
