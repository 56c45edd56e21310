// The quick-cut panel over the player: the rows around the segment under the
// playhead, the width rule that turns the rows compact, keyboard focus left
// to the keyboard manager, and edits that reach the cut-point store as
// undoable steps.
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/InlineRenameField.h"
#include "DesignSystem/Components/RenameLineEdit.h"
#include "DesignSystem/Components/SegmentGroupPicker.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/TemplateManager.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/ToastStore.h"
#include "support/PlayerStoreFixture.h"
#include "Views/App/PlayerStage.h"
#include "Views/Segment/QuickCutPanel.h"
#include "Views/Segment/QuickCutRow.h"
#include "Views/Video/PlayerPopover.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Position = QuickCutLayout::Position;

class QuickCutPanelTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override { makeVideoAndCutPointStores(); }

    QuickCutEnvironment environment()
    {
        QuickCutEnvironment env;
        env.cutPointStore = cuts.get();
        env.videoStore = store.get();
        env.presetStore = &presets;
        env.configStore = &config;
        return env;
    }

    // Moves the playhead and lets the player report it.
    void seek(double seconds)
    {
        store->seekTo(seconds);
        player->completeAllSeeks();
    }

    static QList<std::pair<int, Position>> shown(const QuickCutPanel &panel)
    {
        QList<std::pair<int, Position>> rows;
        for (const QuickCutRow *row : panel.rows())
            rows.append({row->content().visible.index, row->content().visible.position});
        return rows;
    }

    QTemporaryDir presetsFolder;
    UserPresetStore presets{presetsFolder.filePath(QStringLiteral("presets.json"))};
    ConfigStore config;
};

} // namespace

TEST_F(QuickCutPanelTest, ShowsThePreviousCurrentAndNextSegmentAndFollowsThePlayhead)
{
    QuickCutPanel panel(environment());
    // No video: nothing to show, and no room taken.
    EXPECT_TRUE(panel.rows().isEmpty());
    EXPECT_EQ(panel.sizeHint(), QSize(0, 0));

    loadReadyVideoWithCuts(QStringLiteral("/videos/v.mp4"), 60, {10, 20, 30});
    seek(15);
    EXPECT_EQ(shown(panel), (QList<std::pair<int, Position>>{{0, Position::left}, {1, Position::current},
                                                              {2, Position::right}}));
    EXPECT_TRUE(panel.rows().at(1)->isCurrent());
    EXPECT_EQ(panel.sizeHint().height(), 3 * QuickCutLayout::kRowHeight);

    seek(5);
    EXPECT_EQ(shown(panel), (QList<std::pair<int, Position>>{{0, Position::current}, {1, Position::right}}));
    EXPECT_EQ(panel.sizeHint().height(), 2 * QuickCutLayout::kRowHeight);
    seek(45);
    EXPECT_EQ(shown(panel), (QList<std::pair<int, Position>>{{2, Position::left}, {3, Position::current}}));

    // A new cut under the playhead re-reads the segments at once.
    seek(50);
    cuts->addCutPoint();
    seek(55);
    EXPECT_EQ(shown(panel), (QList<std::pair<int, Position>>{{3, Position::left}, {4, Position::current}}));
    EXPECT_EQ(panel.rows().at(1)->content().visible.segment.start, 50);
}

TEST_F(QuickCutPanelTest, RowsGoCompactWhenTheFixedColumnsAndTheNameDoNotFit)
{
    // 418 + 110 for a wide video, 418 + 86 for a portrait one, within 4 points on each side.
    const struct {
        int height;
        int width;
        int hostWidth;
        bool compact;
        int panelWidth;
    } cases[] = {
        {1080, 1920, 536, false, 528}, {1080, 1920, 535, true, 360}, {1080, 1920, 300, true, 292},
        {1920, 1080, 512, false, 504}, {1920, 1080, 511, true, 360},
    };
    store->updateContentSize(1200, 800); // the player area: the store tells portrait from it
    for (const auto &c : cases) {
        loadReadyVideo(QStringLiteral("/videos/%1x%2.mp4").arg(c.width).arg(c.height), 60, c.width, c.height);
        cuts->resetState();
        seek(20);
        cuts->addCutPoint();
        seek(10);
        ASSERT_EQ(store->isPortraitDisplay(), c.height > c.width);

        PlayerStage stage(store.get(), cuts.get(), nullptr);
        auto *panel = new QuickCutPanel(environment());
        stage.setQuickCutPanel(panel);
        stage.resize(c.hostWidth, 400);
        stage.show();
        SCOPED_TRACE(c.hostWidth);
        EXPECT_EQ(panel->metrics().isCompact, c.compact);
        for (QuickCutRow *row : panel->rows()) {
            EXPECT_EQ(row->content().isCompact, c.compact);
            EXPECT_EQ(row->endButton()->isVisible(), !c.compact);
        }
        // The stage centres the panel 120 points above its bottom edge.
        const QRect expected((c.hostWidth - c.panelWidth) / 2, 400 - 120 - 2 * 36, c.panelWidth, 2 * 36);
        QTRY_COMPARE_WITH_TIMEOUT(panel->geometry(), expected, 10000);
    }
}

TEST_F(QuickCutPanelTest, TakesNoKeyboardFocusUnlessTheNameIsEdited)
{
    loadReadyVideoWithCuts(QStringLiteral("/videos/v.mp4"), 60, {10, 20, 30});
    seek(15);
    QuickCutPanel panel(environment());
    panel.resize(600, 108);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    auto everyWidgetIsFocusless = [&] {
        QList<QWidget *> all = panel.findChildren<QWidget *>();
        all.append(&panel);
        for (QWidget *w : all)
            if (w->focusPolicy() != Qt::NoFocus)
                return false;
        return true;
    };
    EXPECT_TRUE(everyWidgetIsFocusless());
    QuickCutRow *current = panel.rows().at(1);
    QTest::mouseClick(current->discardButton(), Qt::LeftButton);
    QTest::mouseClick(current->durationButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);

    // Editing the name is the one time a field holds the focus; committing gives it back.
    QTest::mouseClick(current->nameField(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(current->nameField()->isEditing(), 10000);
    QTest::keyClick(current->nameField()->textField(), Qt::Key_Return);
    EXPECT_FALSE(current->nameField()->isEditing());
    EXPECT_TRUE(everyWidgetIsFocusless());
}

TEST_F(QuickCutPanelTest, EditsThroughTheRowsReachTheStoreAndUndo)
{
    loadReadyVideoWithCuts(QStringLiteral("/videos/v.mp4"), 60, {10, 20, 30});
    ASSERT_TRUE(store->videoInfo());
    seek(15);
    QuickCutPanel panel(environment());
    panel.resize(600, 108);
    panel.show();
    QuickCutRow *next = panel.rows().at(2);
    ASSERT_EQ(next->content().visible.index, 2);

    // Discard and restore.
    QTest::mouseClick(next->discardButton(), Qt::LeftButton);
    EXPECT_TRUE(cuts->segments().at(2).isDiscarded);
    EXPECT_FALSE(next->startButton()->isEnabled());
    EXPECT_TRUE(next->discardedLabel()->isVisible());
    cuts->undoCutPoint();
    EXPECT_FALSE(cuts->segments().at(2).isDiscarded);
    EXPECT_TRUE(next->exportButton()->isVisible());

    // The group picker writes the letter and closes.
    next->openGroupPicker();
    ASSERT_TRUE(next->groupPopover());
    auto *picker = next->groupPopover()->findChild<SegmentGroupPicker *>();
    ASSERT_TRUE(picker);
    picker->letterButton(QStringLiteral("B"))->click();
    EXPECT_EQ(cuts->segments().at(2).groupId, QString("B"));
    QTRY_VERIFY_WITH_TIMEOUT(!next->groupPopover(), 10000);

    // Renaming trims spaces and tabs; only blanks clear the name.
    Q_EMIT next->nameField()->committed(QStringLiteral(" \tOutro  "));
    EXPECT_EQ(cuts->segments().at(2).name, QString("Outro"));
    Q_EMIT next->nameField()->committed(QStringLiteral("   "));
    EXPECT_EQ(cuts->segments().at(2).name, std::nullopt);

    // A built-in preset from the export menu; the label names it.
    const QString builtIn = ExportPresetCatalog::name(QStringLiteral("kadrel.builtin.p04"));
    QMenu *menu = next->makeExportMenu();
    QAction *choice = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == builtIn)
            choice = action;
    ASSERT_TRUE(choice);
    choice->trigger();
    ASSERT_TRUE(cuts->segments().at(2).exportSettings);
    EXPECT_EQ(cuts->segments().at(2).exportSettings.toOptional()->presetId, QString("kadrel.builtin.p04"));
    EXPECT_EQ(next->exportLabel(), builtIn);

    // One undo per edit, back to the untouched segment.
    for (int i = 0; i < 4; ++i)
        cuts->undoCutPoint();
    EXPECT_EQ(cuts->segments().at(2), SegmentProperties(2));
    EXPECT_EQ(next->exportLabel(), L10n::text(L10nKeys::Segment::exportDefaultMaster));

    // Jumps from over the player do not make the segment list scroll.
    QTest::mouseClick(next->startButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(store->currentTime(), 20);
    EXPECT_FALSE(cuts->segmentSkip());
}

TEST_F(QuickCutPanelTest, SavingAPresetAndApplyingItPointsTheSegmentAtItOnlyOnceItIsStored)
{
    loadReadyVideoWithCuts(QStringLiteral("/videos/v.mp4"), 60, {10, 20, 30});
    seek(15);
    SegmentExportSettings settings;
    settings.type = ExportType::custom;
    settings.paramVersion = 2;

    // The preset file cannot be written (its folder is a file): reported, the
    // preset kept pending (the save banner retries it), the segment untouched.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserPresetStore unwritable(dir.filePath(QStringLiteral("blocker/presets.json")));
    ToastStore toasts;
    QuickCutEnvironment env = environment();
    env.presetStore = &unwritable;
    env.toastStore = &toasts;
    QuickCutPanel failing(env);
    failing.rows().at(1)->savePresetAndApply(QStringLiteral("Mine"), settings);
    QTRY_VERIFY_WITH_TIMEOUT(toasts.message().has_value(), 10000);
    EXPECT_EQ(*toasts.message(), L10n::text(L10nKeys::TemplateManager::writeError));
    ASSERT_EQ(unwritable.presets().size(), 1);
    EXPECT_EQ(unwritable.unsavedEdits().size(), 1);
    EXPECT_FALSE(cuts->segments().at(1).exportSettings);

    // Written: the segment names the new preset.
    QuickCutPanel panel(environment());
    panel.rows().at(1)->savePresetAndApply(QStringLiteral("Mine"), settings);
    QTRY_VERIFY_WITH_TIMEOUT(cuts->segments().at(1).exportSettings, 10000);
    ASSERT_EQ(presets.presets().size(), 1);
    EXPECT_EQ(cuts->segments().at(1).exportSettings.toOptional()->presetId, presets.presets().first().id);
    EXPECT_EQ(panel.rows().at(1)->exportLabel(), QString("Mine"));
}

TEST_F(QuickCutPanelTest, ASlotShowingAnotherSegmentClosesItsGroupPicker)
{
    loadReadyVideoWithCuts(QStringLiteral("/videos/v.mp4"), 60, {10, 20, 30});
    seek(5);
    QuickCutPanel panel(environment());
    panel.show();
    // Slot 0 shows segment 0 before and after the playhead moves to segment 1.
    panel.rows().at(0)->openGroupPicker();
    seek(15);
    ASSERT_EQ(panel.rows().at(0)->content().visible.index, 0);
    EXPECT_TRUE(panel.rows().at(0)->groupPopover());
    // Now slot 0 moves on to segment 1: the picker opened for segment 0 closes.
    seek(25);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.rows().at(0)->groupPopover(), 10000);
}
