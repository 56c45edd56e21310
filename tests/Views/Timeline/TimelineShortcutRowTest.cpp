/*
 * Runs the timeline's shortcut row against real stores and checks that state flows both ways: a
 * click changes a store, and a change in a store rewrites the symbols, tints, texts and
 * arrangement of the row. The fixture builds the stores, and the tests open a video, make a row
 * and work through its buttons. Geometry is read after events have been processed, whereas symbols
 * and texts are expected to be right as soon as the store's call returns. Toasts are recorded
 * instead of timed, so warnings can be checked by message and by count. Settings shared by the
 * whole process, such as the language and reduced motion, are put back by the test that changes
 * them.
 */
#include "Views/Timeline/TimelineShortcutRow.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Menu.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nKeys/Player.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Localization/L10nKeys/Timeline.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/WaveformEngine.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/MediaToolTestSupport.h"
#include "support/PlayerStoreFixture.h"
#include "support/TestMedia.h"
#include "Views/Timeline/ShortcutRowButton.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Element = TimelineShortcutRow::Element;
using Outcome = CutPointStore::MoveNearestCutPointOutcome;

namespace {

// The video and cut point stores come from PlayerStoreFixture, while this class adds the
// configuration and the toasts. Rows are given raw pointers to all of these, so tests hold them as
// locals, which are destroyed before the fixture's members.
class TimelineShortcutRowTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        // This comes first because open() and makeRow() use the stores it makes.
        makeVideoAndCutPointStores();
        // Toasts stay up: the test reads them, and records how long they were asked to stay.
        toasts = std::make_unique<ToastStore>(
            [this](std::chrono::milliseconds delay, QObject *, std::function<void()>) {
                // The callback is dropped without being run, so no toast is taken down during a
                // test. The tests also use the length of this list as the number of toasts shown
                // so far.
                toastDelays.append(delay);
                return std::function<void()>([] {});
            });
        // The configuration is kept in a temporary folder, so tests may change shortcuts and flags
        // freely.
        config = makeQuietConfigStore(configDir.path());
    }

    // Opens a `width` × `height` video of `seconds` in a 1200 × 800 window.
    void open(const QString &path, int width = 1920, int height = 1080, double seconds = 60)
    {
        loadReadyVideo(path, seconds, width, height);
        store->updateContentSize(1200, 800);
    }

    // Either store may be null, which is how the tests get a row without a configuration or
    // without toasts. The default width of 700 is more than the landscape buttons need, so the
    // free space at the end can be measured.
    std::unique_ptr<TimelineShortcutRow> makeRow(ConfigStore *configStore, ToastStore *toastStore, int width = 700)
    {
        auto row = std::make_unique<TimelineShortcutRow>(store.get(), cuts.get(), configStore, toastStore);
        row->resize(width, 24);
        row->show();
        // Lets the layout place the buttons, since the callers read their geometry right away.
        QApplication::processEvents();
        return row;
    }
    // The usual row, with both stores present.
    std::unique_ptr<TimelineShortcutRow> makeRow() { return makeRow(config.get(), toasts.get()); }

    static void click(TimelineShortcutRow &row, Element element) { row.button(element)->click(); }

    // "B" for a button, "|" for a separator, in row order.
    static QString composition(const TimelineShortcutRow &row)
    {
        // Only shown elements are written, so a hidden group drops out of the string and one
        // comparison checks number, grouping and order together.
        QString out;
        for (QWidget *w : row.shownElements())
            out += TimelineShortcutRow::isSeparator(w) ? QLatin1Char('|') : QLatin1Char('B');
        return out;
    }

    // Declared before config so that the folder outlives the store using it, as members are
    // destroyed in reverse order.
    QTemporaryDir configDir;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<ToastStore> toasts;
    QList<std::chrono::milliseconds> toastDelays;
};

} // namespace

// One row lives through nearly all the steps, so each check also shows that it rearranges itself
// when a video is opened, turned or closed, without being rebuilt.
TEST_F(TimelineShortcutRowTest, LandscapeAndPortraitCompositionAndTheSwapGroup)
{
    // Eleven buttons in groups of 2, 3, 2, 3 and 1 with four rules between them; the swap group
    // brings the twelfth button and its own rule.
    const QString landscapeNoSwap = QStringLiteral("BB|BBB|BB|BBB|B");
    const QString landscapeWithSwap = landscapeNoSwap + QStringLiteral("|B");

    // No video: landscape, the row ends with free space, no swap group.
    auto row = makeRow();
    // This row has a configuration but still no swap group, so the group needs a video as well.
    EXPECT_EQ(composition(*row), landscapeNoSwap);
    EXPECT_FALSE(row->showsSwapGroup());
    EXPECT_EQ(row->layout()->spacing(), 6);
    EXPECT_EQ(row->layout()->contentsMargins(), QMargins(2, 0, 2, 0));
    EXPECT_EQ(row->currentLayout(), TimelineShortcutRow::ShortcutRowLayout::forDisplay(false));
    const QRect pause = row->button(Element::segmentPause)->geometry();
    EXPECT_EQ(pause.width(), 24);
    // In a row 700 wide the last button must end before 600; stretched buttons would reach the far
    // margin and fail here.
    EXPECT_LT(pause.right(), row->width() - 100) << "buttons gather at the leading edge";
    EXPECT_EQ(row->button(Element::addCutPoint)->geometry().left(), 2);

    // A landscape video with a configuration: a fifth rule and the swap button after the pause button.
    open(QStringLiteral("/videos/wide.mp4"));
    // A precondition for what follows: 1920 × 1080 without rotation counts as landscape.
    ASSERT_FALSE(store->isPortraitDisplay());
    QApplication::processEvents();
    EXPECT_EQ(composition(*row), landscapeWithSwap);
    EXPECT_TRUE(row->showsSwapGroup());
    EXPECT_EQ(row->shownElements().last(), row->button(Element::swapLists));
    EXPECT_LT(row->button(Element::swapLists)->geometry().right(), row->width() - 100);

    // Without a configuration store there is nothing to swap.
    auto bare = makeRow(nullptr, nullptr);
    // The same landscape video is open here, so the missing configuration is the only reason for
    // the shorter row.
    EXPECT_EQ(composition(*bare), landscapeNoSwap);

    // Turning the picture makes it portrait: buttons share the whole width, no swap, no free space.
    store->rotateClockwise();
    // The displayed shape decides, not the file's: a quarter turn makes the 1920 × 1080 video
    // portrait.
    ASSERT_TRUE(store->isPortraitDisplay());
    QApplication::processEvents();
    EXPECT_EQ(composition(*row), landscapeNoSwap);
    EXPECT_FALSE(row->showsSwapGroup());
    EXPECT_EQ(row->layout()->spacing(), 0);
    EXPECT_EQ(row->layout()->contentsMargins(), QMargins(4, 0, 4, 0));
    EXPECT_EQ(row->button(Element::addCutPoint)->geometry().left(), 4);
    // QRect::right() is left + width - 1, so with a margin of 4 the last button's right edge in a
    // row 700 wide is 695.
    EXPECT_EQ(row->button(Element::segmentPause)->geometry().right(), row->width() - 1 - 4);
    // Of 700 points, 8 go to the margins and 4 × 9 = 36 to the rules, which leaves 656 for eleven
    // buttons, about 59.6 each. Whole widths therefore differ by up to one, which the tolerance
    // below allows.
    const int first = row->button(Element::addCutPoint)->width();
    // The loop stops one short because the last element is the swap button, which is not shown in
    // portrait.
    for (int i = 0; i < TimelineShortcutRow::elementCount - 1; ++i)
        EXPECT_NEAR(row->button(Element(i))->width(), first, 1) << "button " << i;
    EXPECT_GT(first, 40);
    for (QWidget *w : row->shownElements()) {
        if (TimelineShortcutRow::isSeparator(w)) {
            EXPECT_EQ(w->width(), 9) << "a rule keeps its 1 point and 4 points either side";
        }
    }

    // Back to landscape: the swap group returns; closing the video hides it again.
    store->resetRotation();
    QApplication::processEvents();
    EXPECT_EQ(composition(*row), landscapeWithSwap);
    EXPECT_EQ(row->layout()->spacing(), 6);
    // Without a video the row falls back to the landscape arrangement it started with.
    store->closeVideo();
    QApplication::processEvents();
    EXPECT_EQ(composition(*row), landscapeNoSwap);

    // A portrait video opens in the portrait layout.
    open(QStringLiteral("/videos/tall.mp4"), 1080, 1920);
    QApplication::processEvents();
    // Here portrait comes from the video's own size, not from a rotation.
    EXPECT_TRUE(row->currentLayout().expands);
    EXPECT_FALSE(row->showsSwapGroup());
}

// No events are processed between a change and its check, so each button must be brought up to
// date within the call that changes the state.
TEST_F(TimelineShortcutRowTest, ButtonsFollowTheStateTheyRead)
{
    open(QStringLiteral("/videos/wide.mp4"));
    auto row = makeRow();
    ShortcutRowButton *left = row->button(Element::rotateLeft);
    ShortcutRowButton *reset = row->button(Element::resetRotation);
    ShortcutRowButton *right = row->button(Element::rotateRight);

    // The rotation help texts carry the current rotation.
    for (const char *degrees : {"90", "180", "270", "0"}) {
        // Four right turns pass through 90, 180 and 270 and wrap to 0, so the loop ends where it
        // began.
        click(*row, Element::rotateRight);
        const QString d = QString::fromLatin1(degrees);
        EXPECT_EQ(store->rotation(), d.toInt());
        EXPECT_EQ(left->helpText(), L10n::text(L10nKeys::Player::rotateCCW, {FormatArg(d)}));
        EXPECT_EQ(reset->helpText(), L10n::text(L10nKeys::Player::rotateReset, {FormatArg(d)}));
        EXPECT_EQ(right->helpText(), L10n::text(L10nKeys::Player::rotateCW, {FormatArg(d)}));
        // The comparisons above would also pass if the translated text had lost its placeholder;
        // this one would not.
        EXPECT_TRUE(right->helpText().contains(d));
    }
    EXPECT_EQ(left->accessibleName(), L10n::text(L10nKeys::Player::rotateCCWLabel));
    EXPECT_EQ(left->symbol(), QStringLiteral("rotate.left"));
    click(*row, Element::rotateLeft);
    // A left turn from 0 wraps to 270 and does not go negative.
    EXPECT_EQ(store->rotation(), 270);
    click(*row, Element::resetRotation);
    EXPECT_EQ(store->rotation(), 0);

    // Element 12 follows either strip's zoom and asks for the matching action.
    ShortcutRowButton *zoom = row->button(Element::zoomToggle);
    EXPECT_EQ(zoom->symbol(), QStringLiteral("arrow.up.left.and.arrow.down.right"));
    EXPECT_EQ(zoom->helpText(), L10n::text(L10nKeys::Player::zoomMaximize));
    store->reportTimelineZoomed(true);
    EXPECT_EQ(zoom->symbol(), QStringLiteral("arrow.down.right.and.arrow.up.left"));
    EXPECT_EQ(zoom->helpText(), L10n::text(L10nKeys::Player::zoomReset));
    EXPECT_EQ(zoom->accessibleName(), L10n::text(L10nKeys::Player::zoomReset));
    // The counter marks each request as new, even when its action equals the one before and the
    // action alone would show no change.
    const qint64 requests = store->globalZoomRequestID();
    click(*row, Element::zoomToggle);
    EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::reset);
    EXPECT_EQ(store->globalZoomRequestID(), requests + 1);
    // The timeline's flag is cleared and the waveform's set, so either one alone must be enough to
    // offer the reset. Only with both cleared does the button offer to maximize again.
    store->reportTimelineZoomed(false);
    store->reportWaveformZoomed(true);
    EXPECT_EQ(zoom->helpText(), L10n::text(L10nKeys::Player::zoomReset));
    store->reportWaveformZoomed(false);
    EXPECT_EQ(zoom->symbol(), QStringLiteral("arrow.up.left.and.arrow.down.right"));
    click(*row, Element::zoomToggle);
    EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::maximize);
    click(*row, Element::zoomIn);
    EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::stepIn);
    click(*row, Element::zoomOut);
    EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::stepOut);

    // Pause at segment ends: filled, tinted with the warning colour, texts for the on state.
    ShortcutRowButton *pause = row->button(Element::segmentPause);
    EXPECT_EQ(pause->symbol(), QStringLiteral("pause.circle"));
    // The tint is optional, and an empty one means the button has no colour of its own.
    EXPECT_FALSE(pause->tint());
    EXPECT_EQ(pause->accessibleName(), L10n::text(L10nKeys::SegmentList::pauseEnableLabel));
    click(*row, Element::segmentPause);
    EXPECT_TRUE(store->segmentPause());
    EXPECT_EQ(pause->symbol(), QStringLiteral("pause.circle.fill"));
    EXPECT_EQ(pause->tint(), Palette::warning());
    EXPECT_EQ(pause->helpText(), L10n::text(L10nKeys::SegmentList::pauseOnHelp));
    // With the pause on, the help is the text for the on state, while the accessible name is the
    // one for turning it off, the next click's effect.
    EXPECT_EQ(pause->accessibleName(), L10n::text(L10nKeys::SegmentList::pauseDisableLabel));
    click(*row, Element::segmentPause);
    EXPECT_FALSE(store->segmentPause());
    EXPECT_EQ(pause->helpText(), L10n::text(L10nKeys::SegmentList::pauseOffHelp));
    EXPECT_FALSE(pause->tint());

    // The quick-cut panel button is filled and tinted while the panel shows.
    ShortcutRowButton *quick = row->button(Element::quickCutPanel);
    // The panel shows from the start; the checks below depend on it, so the test stops here if
    // that changes.
    ASSERT_TRUE(cuts->isQuickCutPanelVisible());
    EXPECT_EQ(quick->symbol(), QStringLiteral("rectangle.stack.fill"));
    EXPECT_EQ(quick->tint(), Palette::active());
    click(*row, Element::quickCutPanel);
    EXPECT_FALSE(cuts->isQuickCutPanelVisible());
    EXPECT_EQ(quick->symbol(), QStringLiteral("rectangle.stack"));
    EXPECT_FALSE(quick->tint());

    // Without samples the waveform button is disabled, but still follows the visibility flag.
    ShortcutRowButton *wave = row->button(Element::waveform);
    EXPECT_FALSE(wave->isEnabled());
    // The flag is set through the store because the button is disabled and cannot be used to
    // change it.
    store->setWaveVisible(false);
    EXPECT_EQ(wave->symbol(), QStringLiteral("waveform.slash"));
    EXPECT_EQ(wave->helpText(), L10n::text(L10nKeys::Menu::showWaveform));
    EXPECT_EQ(wave->accessibleName(), L10n::text(L10nKeys::Menu::showWaveform));
    EXPECT_FALSE(wave->tint());
    store->setWaveVisible(true);
    EXPECT_EQ(wave->symbol(), QStringLiteral("waveform"));
    EXPECT_EQ(wave->helpText(), L10n::text(L10nKeys::Menu::hideWaveform));
    EXPECT_EQ(wave->tint(), Palette::active());

    // The add button's help carries the configured key; the swap button writes the flag.
    Shortcuts keys = config->shortcuts();
    // The row already exists when the key changes, so this also checks that it listens to the
    // configuration and does not read it only once.
    keys.addCutPoint = QStringLiteral("b");
    config->updateShortcuts(keys);
    EXPECT_EQ(row->button(Element::addCutPoint)->helpText(),
              L10n::text(L10nKeys::Timeline::addCutPointHelp, {FormatArg(QStringLiteral("b"))}));
    ShortcutRowButton *swap = row->button(Element::swapLists);
    EXPECT_EQ(swap->helpText(), L10n::text(L10nKeys::Root::swapListsActiveSegment));
    EXPECT_EQ(swap->accessibleName(), L10n::text(L10nKeys::Root::swapListsLabel));
    // The first click sets the flag and the second clears it, leaving the configuration as it was.
    click(*row, Element::swapLists);
    EXPECT_TRUE(config->landscapeSwapsSubtitleAndSegments());
    EXPECT_EQ(swap->helpText(), L10n::text(L10nKeys::Root::swapListsActiveSubtitle));
    click(*row, Element::swapLists);
    EXPECT_FALSE(config->landscapeSwapsSubtitleAndSegments());

    // Without a configuration the default keys are used.
    auto bare = makeRow(nullptr, nullptr);
    // A default-constructed Shortcuts supplies the key when there is no store to ask.
    EXPECT_EQ(bare->button(Element::addCutPoint)->helpText(),
              L10n::text(L10nKeys::Timeline::addCutPointHelp, {FormatArg(Shortcuts().addCutPoint)}));

    // A change of the interface language rewrites the texts.
    LocalizationStore &l10n = LocalizationStore::shared();
    // The selection is shared by the whole process, so it is kept here and put back below.
    const LocalizationStore::Selection before = l10n.selection();
    // Picks Japanese unless it is already active, and English then, so that the language really
    // changes.
    const QString other = l10n.activeLanguageID() == QLatin1String("ja") ? QStringLiteral("en") : QStringLiteral("ja");
    const QString oldZoomIn = row->button(Element::zoomIn)->helpText();
    l10n.setSelection(LocalizationStore::Selection::language(other));
    EXPECT_EQ(row->button(Element::zoomIn)->helpText(), L10n::text(L10nKeys::Player::zoomIn));
    // The check above would also hold if the selection had no effect; a text that differs from the
    // old one rules that out.
    EXPECT_NE(row->button(Element::zoomIn)->helpText(), oldZoomIn);
    EXPECT_EQ(left->accessibleName(), L10n::text(L10nKeys::Player::rotateCCWLabel));
    l10n.setSelection(before);
    EXPECT_EQ(row->button(Element::zoomIn)->helpText(), oldZoomIn);
}

// symbol() gives the new symbol as soon as the state changes, whereas systemImage() is checked
// once the replacement has ended.
TEST_F(TimelineShortcutRowTest, SymbolChangesCrossFadeUnlessMotionIsReduced)
{
    open(QStringLiteral("/videos/wide.mp4"));
    auto row = makeRow();
    ShortcutRowButton *pause = row->button(Element::segmentPause);
    // Reduced motion is a process-wide setting, so its value is restored at the end.
    const bool reduced = MotionSupport::reduceMotion();

    MotionSupport::setReduceMotion(false);
    store->setSegmentPause(true);
    EXPECT_EQ(pause->symbol(), QStringLiteral("pause.circle.fill"));
    EXPECT_TRUE(pause->isReplacingSymbol());
    // The 20 seconds are an upper limit for a slow machine; the wait ends as soon as the fade
    // does.
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !pause->isReplacingSymbol(); }, 20000));
    EXPECT_EQ(pause->systemImage(), QStringLiteral("pause.circle.fill"));

    MotionSupport::setReduceMotion(true);
    store->setSegmentPause(false);
    // With motion reduced there is nothing to wait for: both symbols must be right when the setter
    // returns.
    EXPECT_FALSE(pause->isReplacingSymbol());
    EXPECT_EQ(pause->systemImage(), QStringLiteral("pause.circle"));
    MotionSupport::setReduceMotion(reduced);
}

TEST_F(TimelineShortcutRowTest, WaveformButtonEnablesOnceSamplesExist)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    // A ready audio cache, so the engine only reads it.
    const QString cache = WaveformEngine::cachePath(path);
    // ffmpeg does not create missing folders, so the cache's folder has to exist before it writes
    // there.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).path()));
    // Writes one second of a 440 Hz tone as mono 16-bit PCM at 16 kHz, the same length that is
    // given to open() below. The video file itself is never created.
    ASSERT_TRUE(TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-ac"),
                                   QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"),
                                   QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), cache}));
    // The engine is built from *runner, so the runner is kept in the fixture and not in a local of
    // this test.
    runner = std::make_unique<FFmpegRunner>(MediaToolTestSupport::systemTools());
    store->attach(std::make_shared<WaveformEngine>(*runner));

    auto row = makeRow();
    ShortcutRowButton *wave = row->button(Element::waveform);
    EXPECT_FALSE(wave->isEnabled());
    // The engine is attached and the cache is in place before the video opens, so the samples can
    // be loaded for it.
    open(path, 1920, 1080, 1);
    // The samples arrive later, not during open(). If they do not come within 30 seconds, the
    // store's error is printed, or an empty text if it has none.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return bool(store->waveformSamples()); }, 30000))
        << store->waveformError().value_or(QString()).toStdString();
    EXPECT_TRUE(wave->isEnabled());
    // Read first, so the test does not depend on whether the waveform shows by default.
    const bool visible = store->isWaveVisible();
    click(*row, Element::waveform);
    EXPECT_EQ(store->isWaveVisible(), !visible);
    // Closing the video takes the samples away, and the button must follow.
    store->closeVideo();
    EXPECT_FALSE(wave->isEnabled());
}

// The number of recorded toasts is carried from step to step: it grows by one with each refusal
// and stays the same when the action succeeds.
TEST_F(TimelineShortcutRowTest, CutPointHandlersActOrWarn)
{
    open(QStringLiteral("/videos/wide.mp4"));
    Shortcuts keys = config->shortcuts();
    // A key set by the test, so that the message naming it further down is seen to come from the
    // configuration.
    keys.undoCutPoint = QStringLiteral("u");
    config->updateShortcuts(keys);
    auto row = makeRow();

    // No cut point to move.
    click(*row, Element::moveNearestCutPoint);
    EXPECT_EQ(toasts->message(), L10nRuntime::text(L10nKeys::Message::noMovableCutPoint));
    EXPECT_EQ(toasts->kind(), ToastKind::warning);
    ASSERT_EQ(toastDelays.size(), 1);
    EXPECT_EQ(toastDelays.last(), ToastStore::delayFor(2.0));

    // No cut this near the start: the warning says why, as the key's does.
    store->seekTo(0.05);
    click(*row, Element::addCutPoint);
    EXPECT_TRUE(cuts->cutPoints().isEmpty());
    EXPECT_EQ(toasts->message(), L10nRuntime::text(L10nKeys::Message::cutTooNearStart, {FormatArg(0.1)}));
    EXPECT_EQ(toasts->kind(), ToastKind::warning);
    ASSERT_EQ(toastDelays.size(), 2);

    // Adding, then moving the nearest cut point to the playhead, without a word.
    store->seekTo(10);
    click(*row, Element::addCutPoint);
    EXPECT_EQ(cuts->cutPoints(), QList<double>{10.0});
    store->seekTo(12);
    // The only cut point, at 10, is the nearest one and moves to the playhead at 12.
    click(*row, Element::moveNearestCutPoint);
    EXPECT_EQ(cuts->cutPoints(), QList<double>{12.0});
    // Still two toasts, so neither success produced one.
    EXPECT_EQ(toastDelays.size(), 2);

    // While a cut point is being moved both buttons refuse and name the key that places it.
    ASSERT_TRUE(cuts->handleMoveCutPointShortcut());
    ASSERT_TRUE(cuts->isCutPointEditMode());
    const QString finish = L10nRuntime::text(L10nKeys::Message::finishMoveEditing, {FormatArg(QStringLiteral("u"))});
    // The playhead goes far from 12, so a click that got through would show up as a cut point at
    // 30.
    store->seekTo(30);
    click(*row, Element::addCutPoint);
    EXPECT_EQ(cuts->cutPoints(), QList<double>{12.0});
    EXPECT_EQ(toasts->message(), finish);
    EXPECT_EQ(toastDelays.size(), 3);
    click(*row, Element::moveNearestCutPoint);
    EXPECT_EQ(cuts->cutPoints(), QList<double>{12.0});
    EXPECT_EQ(toasts->message(), finish);
    // Both refusals give the same message, so only the count shows that the second click warned as
    // well.
    EXPECT_EQ(toastDelays.size(), 4);

    // Without a toast store a refusal passes silently.
    auto silent = makeRow(config.get(), nullptr);
    click(*silent, Element::addCutPoint);
    // The refusal itself must not depend on the toast store: the list stays unchanged without one.
    EXPECT_EQ(cuts->cutPoints(), QList<double>{12.0});
    EXPECT_EQ(toastDelays.size(), 4);

    // Every outcome's message.
    const Shortcuts defaults;
    // Success is the only outcome without a message. The out-of-range outcome is not reached by
    // the clicks above, so it is checked here directly.
    EXPECT_EQ(TimelineShortcutRow::moveNearestMessage(Outcome::success, defaults), std::nullopt);
    EXPECT_EQ(TimelineShortcutRow::moveNearestMessage(Outcome::noMovableCutPoint, defaults),
              L10nRuntime::text(L10nKeys::Message::noMovableCutPoint));
    EXPECT_EQ(TimelineShortcutRow::moveNearestMessage(Outcome::outOfRange, defaults),
              L10nRuntime::text(L10nKeys::Message::cutPointOutOfRange));
    // This call takes the changed shortcuts, because the message has to name the configured key.
    EXPECT_EQ(TimelineShortcutRow::moveNearestMessage(Outcome::moveModeActive, keys), finish);
}

// Every symbol of the row, and those of the player's controls, draws something
// offscreen (a missing icon would leave an empty square).
TEST_F(TimelineShortcutRowTest, EverySymbolDraws)
{
    const QStringList symbols = {
        // the shortcut row, in all states
        QStringLiteral("scissors"), QStringLiteral("arrow.left.and.right"), QStringLiteral("rotate.left"),
        QStringLiteral("rotate.right"), QStringLiteral("arrow.uturn.backward"), QStringLiteral("waveform"),
        QStringLiteral("waveform.slash"), QStringLiteral("rectangle.stack"), QStringLiteral("rectangle.stack.fill"),
        QStringLiteral("plus.magnifyingglass"), QStringLiteral("minus.magnifyingglass"),
        QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("arrow.up.left.and.arrow.down.right"),
        QStringLiteral("pause.circle"), QStringLiteral("pause.circle.fill"), QStringLiteral("rectangle.2.swap"),
        // the player's control row
        QStringLiteral("play.fill"), QStringLiteral("pause.fill"), QStringLiteral("ellipsis.circle"),
        QStringLiteral("info.circle"), QStringLiteral("checkmark"), QStringLiteral("speaker.slash"),
        QStringLiteral("speaker.wave.1"), QStringLiteral("speaker.wave.2"), QStringLiteral("speaker.wave.3"),
    };
    for (const QString &symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        ASSERT_TRUE(AppIcons::exists(symbol)) << AppIcons::iconName(symbol).toStdString();
        // Drawn in black at a small size, so whatever ink there is shows in the alpha channel.
        const QImage image = AppIcons::tinted(symbol, 13, Qt::black).toImage();
        ASSERT_FALSE(image.isNull());
        // Pixels with an alpha of 64 or less are passed over as faint edges. An empty icon would
        // count 0, so asking for more than 8 separates it even from a thin symbol.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
        EXPECT_GT(inked, 8);
    }

    // The row as shown: every button holds a symbol that exists.
    open(QStringLiteral("/videos/wide.mp4"));
    auto row = makeRow();
    // Ties the list above to the row: a button given a symbol that is not in the list fails here
    // until the symbol is added, and so gets the drawing check too.
    for (int i = 0; i < TimelineShortcutRow::elementCount; ++i) {
        const QString symbol = row->button(Element(i))->symbol();
        EXPECT_TRUE(symbols.contains(symbol)) << symbol.toStdString();
        EXPECT_FALSE(AppIcons::icon(symbol).isNull()) << symbol.toStdString();
    }
    const QImage shot = row->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The pictures are optional; without the variable the test ends with the checks above.
    const QString dir = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(row->grab().save(dir + QStringLiteral("/shortcut-row-landscape.png")));
        // Switches several buttons to their other state and turns the video, so the second picture
        // differs from the first in symbols as well as in layout.
        store->setSegmentPause(true);
        store->reportTimelineZoomed(true);
        cuts->toggleQuickCutPanel();
        store->rotateClockwise();
        QApplication::processEvents();
        // The condition is never true, so this simply waits 300 ms, giving the symbol fades time
        // to finish before the picture is taken.
        AsyncTest::waitUntil([] { return false; }, 300);
        EXPECT_TRUE(row->grab().save(dir + QStringLiteral("/shortcut-row-portrait.png")));
    }
}
