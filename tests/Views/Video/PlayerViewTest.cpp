/*
 * Checks how the player view turns wheel input into pauses, frame steps and scrubbing, and how the
 * controls around it drive the store and show its state. Input goes in as Qt wheel events, direct
 * calls to handleScroll or button clicks; results are read from the store, the widgets and the
 * seeks recorded by the fake player. The text and renderer checks call static functions and need
 * no store.
 */
#include "Views/Video/PlayerView.h"

#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Player.h"
#include "Localization/L10nKeys/VideoInfo.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/PlayerStoreFixture.h"
#include "Views/Video/PlayerControlRow.h"
#include "Views/Video/PlayerSpeedOptions.h"
#include "Views/Video/PlayerVolumeCapsule.h"
#include "Views/Video/PlayIconButton.h"
#include "Views/Video/VideoInfoTooltip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QSlider>
#include <QWheelEvent>

namespace {

class PlayerViewTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    // The store has to exist before the view, which is built on its pointer. The size fixes where
    // the middle lies for wheel().
    void SetUp() override
    {
        makeVideoStore();
        view = std::make_unique<PlayerView>(store.get(), nullptr);
        view->resize(400, 300);
    }

    // At the default 25 fps one frame lasts 0.04 s, the step that the wheel tests count in. The
    // clip is 10 s long.
    void load(double frameRate = 25) { loadProbedVideo(QStringLiteral("/videos/v.mp4"), 10, 1920, 1080, frameRate); }

    // Sends one wheel event to the middle of the view; returns whether it was taken.
    bool wheel(QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(200, 150);
        QWheelEvent event(at, view->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        // sendEvent delivers at once, so the accepted flag can be read straight after it.
        QApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }

    // A member of the derived class, so it is destroyed before the base fixture that holds the
    // store.
    std::unique_ptr<PlayerView> view;
};

TEST_F(PlayerViewTest, OneWheelNotchPausesAndMovesOneFrame)
{
    load();
    store->seekTo(2.0);
    // Finishes the seek to 2.0, so the wheel step starts from a settled position.
    player->completeAllSeeks();
    store->togglePlay();
    ASSERT_TRUE(wheel(QPoint(0, -120)));
    EXPECT_FALSE(store->isPlaying());
    EXPECT_FALSE(player->playing);
    // Turning the wheel down goes forward: 2.0 + 1/25 = 2.04.
    EXPECT_NEAR(store->currentTime(), 2.04, 1e-9);
    // A single frame step needs an exact seek; a fast one may land on another frame.
    EXPECT_EQ(player->seeks.last().tolerance, PlayerBackend::SeekTolerance::exact);

    ASSERT_TRUE(wheel(QPoint(0, 120)));
    EXPECT_NEAR(store->currentTime(), 2.0, 1e-9);

    // A trackpad gesture scrubs.
    ASSERT_TRUE(wheel(QPoint(0, -15), QPoint(0, -3)));
    // Unlike the notches, this event carries a pixel delta and a small angle, and it leads to fast
    // seeks instead of exact ones.
    EXPECT_TRUE(store->isScrubbing());
    EXPECT_EQ(player->seeks.last().tolerance, PlayerBackend::SeekTolerance::fast);
}

TEST_F(PlayerViewTest, ScrollsThatAreNotForThePicturePassOn)
{
    load();
    store->togglePlay();
    struct Case {
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    } cases[] = {
        {{0, -120}, Qt::ControlModifier, false},
        {{0, -120}, Qt::ShiftModifier, false},
        {{10, 9}, Qt::NoModifier, false}, // within the band the larger horizontal delta wins
        {{120, 0}, Qt::NoModifier, false},
        {{0, 0}, Qt::NoModifier, true},   // swallowed, nothing else
    };
    // `taken` is the event's accepted flag: false means the scroll is left for a parent to handle.
    for (const auto &c : cases)
        EXPECT_EQ(wheel(c.angle, {}, c.modifiers), c.taken) << c.angle.x() << "," << c.angle.y();
    // Holds after all five cases, so the accepted zero delta has neither paused nor moved
    // anything.
    EXPECT_TRUE(store->isPlaying());
    EXPECT_TRUE(player->seeks.isEmpty());
    // The mirror of {10, 9}: now the vertical delta is the larger, so the view takes the scroll
    // and pauses.
    EXPECT_TRUE(wheel(QPoint(9, 10)));
    EXPECT_FALSE(store->isPlaying());
}

TEST_F(PlayerViewTest, WheelEdgeCases)
{
    // No video: nothing happens.
    PlayerView::handleScroll(store.get(), nullptr, -1, false);
    // The steps passed to handleScroll are signed like the wheel: -1 goes one frame forward, 1 one
    // back.
    EXPECT_TRUE(player->seeks.isEmpty());

    load();
    // Less than one frame from the start: a step back would reach -0.02 and is held at 0.
    store->seekTo(0.02);
    PlayerView::handleScroll(store.get(), nullptr, 1, false);
    EXPECT_EQ(store->currentTime(), 0);
    // Past the end the playhead stops on the last frame (25 fps).
    store->seekTo(9.99);
    // 9.99 + 0.04 would pass the 10 s end, so the playhead stops where the last frame starts, 10 -
    // 0.04 = 9.96.
    PlayerView::handleScroll(store.get(), nullptr, -1, false);
    EXPECT_NEAR(store->currentTime(), 9.96, 1e-6);

    // Without a frame rate the scroll still pauses but never moves.
    load(0);
    store->togglePlay();
    // Counted after loading and starting playback, so only a seek made by the scroll would change
    // it.
    const auto before = player->seeks.size();
    PlayerView::handleScroll(store.get(), nullptr, -1, false);
    EXPECT_FALSE(store->isPlaying());
    EXPECT_EQ(player->seeks.size(), before);
}

TEST(PlayerControlTextTest, SpeedLabelsAndVolumeSymbols)
{
    QStringList labels;
    for (float speed : VideoStore::speedValues)
        labels << PlayerSpeedOptions::speedText(speed);
    // The order matters as well as the text, since a speed level is an index into this list: level
    // 2 is 0.5x.
    EXPECT_EQ(labels.join(QLatin1Char(' ')), QStringLiteral("0.1x 0.25x 0.5x 1x 1.5x 2x 3x 4x 6x 8x"));

    // Muting wins over the level, and level 0 looks the same as muted. Three waves begin no later
    // than 0.75, while 0.7 still gives two.
    struct Case {
        bool muted;
        float level;
        const char *symbol;
    } cases[] = {{true, 0.8f, "speaker.slash"}, {false, 0.0f, "speaker.slash"}, {false, 0.3f, "speaker.wave.1"},
                 {false, 0.5f, "speaker.wave.2"}, {false, 0.7f, "speaker.wave.2"}, {false, 0.75f, "speaker.wave.3"}};
    for (const auto &c : cases)
        EXPECT_EQ(PlayerVolumeCapsule::volumeIconName(c.muted, c.level), QLatin1String(c.symbol)) << c.level;

    EXPECT_EQ(PlayerVolumeCapsule::accessibleValue(0.5f), QStringLiteral("50%"));
    // The percentage is cut off, not rounded: 99.9 reads 99%, so a level just short of full does
    // not claim 100%.
    EXPECT_EQ(PlayerVolumeCapsule::accessibleValue(0.999f), QStringLiteral("99%"));
    EXPECT_EQ(PlayerVolumeCapsule::accessibleValue(1.0f), QStringLiteral("100%"));
}

TEST_F(PlayerViewTest, ControlRowDrivesTheStore)
{
    // Built with false, the row has no speed button, so callers must expect null from
    // speedButton().
    PlayerControlRow bare(false, store.get(), nullptr);
    EXPECT_EQ(bare.speedButton(), nullptr);

    load();
    PlayerControlRow row(true, store.get(), nullptr);
    EXPECT_EQ(row.speedButton()->text(), QStringLiteral("1x"));
    EXPECT_EQ(row.playButton()->toolTip(), L10n::text(L10nKeys::Player::playHelp, {QStringLiteral("k")}));
    row.playButton()->click();
    EXPECT_TRUE(store->isPlaying());
    // The click goes to the store, and the row's symbol follows the store's new state.
    EXPECT_EQ(row.playButton()->symbol(), QStringLiteral("pause.fill"));

    PlayerSpeedOptions options(store.get());
    // Counts the signal that closes the popover; it has to come even when the chosen speed is
    // already in force.
    int selections = 0;
    QObject::connect(&options, &PlayerSpeedOptions::selected, [&] { ++selections; });
    options.row(2)->click();
    EXPECT_EQ(store->speedLevel(), 2);
    EXPECT_EQ(row.speedButton()->text(), QStringLiteral("0.5x"));
    options.row(2)->click(); // the current level again: no change, still closes
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(options.checkedIndex(), 2);

    PlayerVolumeCapsule capsule(store.get(), 72);
    capsule.slider()->setValue(0);
    EXPECT_TRUE(store->volumeMuted());
    EXPECT_EQ(capsule.muteButton()->toolTip(), L10n::text(L10nKeys::Player::unmute));
    capsule.muteButton()->click();
    // Unmuting after the slider was pulled to 0 brings back the level from before, 1.0, rather
    // than a silent 0.
    EXPECT_FLOAT_EQ(store->volumeLevel(), 1.0f);
}

TEST_F(PlayerViewTest, InformationPopoverContent)
{
    VideoInfoTooltip tooltip(store.get());
    EXPECT_EQ(tooltip.content(), VideoInfoTooltip::Content::empty);
    VideoInfo info = ScriptedProbe::info(QStringLiteral("/v.mp4"), 10);
    info.colorSpace = QStringLiteral("bt709");
    // A depth of 0 means not known, and the last row says so instead of "0 bit".
    info.bitDepth = 0;
    // The duration shown is the one passed in, not the 10 s in the info: 75.5 s reads 00:01:15.50.
    const auto rows = VideoInfoTooltip::rows(info, 75.5);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[0].second, QStringLiteral("1920×1080"));
    EXPECT_EQ(rows[1].second, QStringLiteral("00:01:15.50"));
    EXPECT_EQ(rows[3].second, QStringLiteral("MP4"));
    EXPECT_EQ(rows[5].second, QStringLiteral("BT709"));
    EXPECT_EQ(rows[6].second, L10n::text(L10nKeys::VideoInfo::unknown));
    EXPECT_EQ(VideoInfoTooltip::colorSpaceText(QString()), L10n::text(L10nKeys::VideoInfo::unspecified));
    EXPECT_EQ(VideoInfoTooltip::bitDepthText(10), QStringLiteral("10 bit"));

    probes.set(QStringLiteral("/slow.mp4"), {ScriptedProbe::info(QStringLiteral("/slow.mp4"), 3), 30});
    // The task is held, not run to its end, so the loading state can be seen before the probe
    // answers.
    auto task = store->loadVideo(QStringLiteral("/slow.mp4"));
    EXPECT_EQ(tooltip.content(), VideoInfoTooltip::Content::loading);
    // Opened while loading, so the change to the facts happens under an open popover.
    tooltip.togglePopover();
    AsyncTest::run(std::move(task));
    EXPECT_EQ(tooltip.content(), VideoInfoTooltip::Content::facts);
    // No answer was scripted for this path, so the load fails, and the error replaces the earlier
    // video's facts.
    AsyncTest::run(store->loadVideo(QStringLiteral("/missing.mp4")));
    EXPECT_EQ(tooltip.content(), VideoInfoTooltip::Content::error);
}

// OpenGL that runs on the processor costs mpv several times its software
// renderer, so those renderers choose the software surface; real graphics
// processors keep OpenGL.
TEST(PlayerViewRenderChoiceTest, SoftwareRasterisersAreToldFromGraphicsProcessors)
{
    // Neither "LLVM" nor "Mesa" alone may decide: the AMD name contains the first, and the Intel
    // and virgl names the second. An empty name counts as a graphics processor.
    const std::pair<const char *, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa)", false},
        {"", false},
    };
    for (const auto &[renderer, software] : cases)
        EXPECT_EQ(PlayerView::isSoftwareRasteriser(QString::fromUtf8(renderer)), software) << renderer;
    // The offscreen platform of the tests always draws in software.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Checked on this platform only, because elsewhere the answer depends on the machine's
        // renderer.
        EXPECT_TRUE(PlayerView::prefersSoftwareRendering());
    }
}

} // namespace
