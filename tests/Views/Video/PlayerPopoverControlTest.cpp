/*
 * Checks the controls that open a popover from a button: each builds it on first use, keeps it and
 * toggles it. The fixture gives every test its own store over a scripted probe and a fake player
 * backend. Tests press the button or call togglePopover(), then read popover() and
 * isPopoverShown().
 */
#include "Views/Video/PlayerPopoverControl.h"

#include "DesignSystem/Components/AppButton.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/VideoStoreTestSupport.h"
#include "Views/Video/PlayerOverflowControl.h"
#include "Views/Video/PlayerPopover.h"
#include "Views/Video/PlayerSpeedOptions.h"
#include "Views/Video/PlayerVolumeControl.h"
#include "Views/Video/VideoInfoTooltip.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <functional>

namespace {

class PlayerPopoverControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VideoStore::Options options;
        options.scrubTimer = std::make_unique<ManualDelayTimer>();
        store = std::make_unique<VideoStore>(probes.probe(), std::make_unique<FakePlayerBackend>(), std::move(options));
    }

    // Declared before the store, so it is destroyed after it.
    ScriptedProbe probes;
    std::unique_ptr<VideoStore> store;
};

TEST_F(PlayerPopoverControlTest, TheButtonOpensTheSamePopoverAndClosesIt)
{
    // Each factory returns a raw pointer that the loop puts into a unique_ptr, so one control is
    // gone before the next is made.
    const std::vector<std::pair<const char *, std::function<PlayerPopoverControl *(VideoStore *)>>> controls = {
        {"overflow", [](VideoStore *s) { return new PlayerOverflowControl(s); }},
        {"volume icon", [](VideoStore *s) { return new PlayerVolumeControl(PlayerVolumeControl::Mode::icon, s); }},
        {"video info", [](VideoStore *s) { return new VideoInfoTooltip(s); }},
    };
    for (const auto &[name, make] : controls) {
        SCOPED_TRACE(name);
        std::unique_ptr<PlayerPopoverControl> control(make(store.get()));
        control->show();
        // findChild searches deeply, so the button is looked up before a popover exists whose own
        // buttons could match.
        auto *button = control->findChild<AppButton *>();
        ASSERT_TRUE(button);
        EXPECT_FALSE(control->popover()); // built on the first press only

        button->click();
        ASSERT_TRUE(control->popover());
        EXPECT_TRUE(control->isPopoverShown());
        PlayerPopover *first = control->popover();

        button->click();
        EXPECT_FALSE(control->isPopoverShown());
        button->click();
        EXPECT_TRUE(control->isPopoverShown());
        EXPECT_EQ(control->popover(), first);
        control->popover()->hide();
    }
}

TEST_F(PlayerPopoverControlTest, InlineVolumeHasNoButtonAndNoPopover)
{
    PlayerVolumeControl control(PlayerVolumeControl::Mode::inline_, store.get());
    // Only direct children count here; an AppButton nested deeper in the inline control is no
    // popover button.
    EXPECT_FALSE(control.findChild<AppButton *>(QString(), Qt::FindDirectChildrenOnly));
    control.togglePopover();
    EXPECT_FALSE(control.popover());
    EXPECT_FALSE(control.isPopoverShown());
}

TEST_F(PlayerPopoverControlTest, ChoosingASpeedClosesTheOverflowPopover)
{
    PlayerOverflowControl control(store.get());
    control.show();
    control.togglePopover();
    ASSERT_TRUE(control.isPopoverShown());
    auto *speeds = control.popover()->findChild<PlayerSpeedOptions *>();
    ASSERT_TRUE(speeds);
    // The last button stands for the last speed: with ten speeds, choosing it must give level 9.
    auto *fastest = speeds->findChildren<AppButton *>().constLast();
    fastest->click();
    EXPECT_EQ(store->speedLevel(), int(VideoStore::speedValues.size()) - 1);
    EXPECT_FALSE(control.isPopoverShown());
}

TEST_F(PlayerPopoverControlTest, VideoInfoShowsTheFactsOfTheMomentItOpens)
{
    VideoInfoTooltip tooltip(store.get());
    tooltip.show();
    tooltip.togglePopover();
    ASSERT_TRUE(tooltip.isPopoverShown());
    // Reads the labels anew on each call, so both openings are judged by what they show at that
    // time.
    auto texts = [&] {
        QStringList all;
        for (QLabel *label : tooltip.popover()->findChildren<QLabel *>())
            all << label->text();
        return all;
    };
    EXPECT_FALSE(texts().contains(QStringLiteral("1920×1080"))); // nothing loaded yet
    // Closes the popover, so that the toggle after loading opens it again and picks up the new
    // facts.
    tooltip.togglePopover();

    const QString path = QStringLiteral("/videos/v.mp4");
    // The probe's answer has to be in place before loadVideo asks for this path.
    probes.set(path, {ScriptedProbe::info(path, 10, 1920, 1080, 25)});
    AsyncTest::run(store->loadVideo(path));
    tooltip.togglePopover();
    EXPECT_TRUE(texts().contains(QStringLiteral("1920×1080")));
    tooltip.popover()->hide();
}

} // namespace
