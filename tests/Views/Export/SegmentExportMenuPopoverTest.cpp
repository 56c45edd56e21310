/*
 * Clicks rows of the segment export menu and checks the three effects of a choice: what is written
 * to the cut-point store, which callback runs, and that the menu closes. The menu works on segment
 * 0 and reads its selection back from the store, so one menu object can be shown again after each
 * choice.
 */
#include "support/CutPointStoreFixture.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Views/Export/SegmentExportMenuPopover.h"
#include "Views/Export/SegmentExportMenuRow.h"

#include <QTemporaryDir>

namespace {

class SegmentExportMenuPopoverTest : public CutPointStoreTestBase
{
protected:
    // Finds a row by its shown title. Null means that there is no such entry, which the test uses
    // to prove an entry absent.
    SegmentExportMenuRow *row(const SegmentExportMenuPopover &menu, const QString &title)
    {
        for (SegmentExportMenuRow *r : menu.rows()) {
            if (r->text() == title)
                return r;
        }
        return nullptr;
    }

    // Must stay above the preset store, whose path is taken from this folder while the members are
    // initialised in order.
    QTemporaryDir presetsFolder;
    UserPresetStore presets{presetsFolder.filePath(QStringLiteral("presets.json"))};
    ConfigStore config;
};

} // namespace

TEST_F(SegmentExportMenuPopoverTest, ChoiceIsWrittenReportedAndCloses)
{
    build({30});
    VideoInfo info;
    info.codecName = QStringLiteral("h264");
    info.width = 1920;
    info.height = 1080;
    info.frameRate = 30;
    info.pixFmt = QStringLiteral("yuv420p");
    player.info = info;

    std::optional<SegmentExportSettings> applied;
    int customCalls = 0;
    SegmentExportMenuPopover::Callbacks callbacks;
    callbacks.onCustomParams = [&] { ++customCalls; };
    callbacks.onApplied = [&](const SegmentExportSettings &s) { applied = s; };
    SegmentExportMenuPopover menu(store.get(), &player, &presets, &config, 0, callbacks);
    menu.show();

    // No way to open the presets page was given: no entry for it.
    EXPECT_FALSE(row(menu, L10n::text(L10nKeys::Segment::templateManager)));
    ASSERT_TRUE(menu.rows().first()->isSelected()); // master, for a segment without settings

    // The custom entry only reports the click: the segment keeps having no settings until
    // something else writes them.
    row(menu, L10n::text(L10nKeys::Segment::exportCustomMenu))->click();
    EXPECT_EQ(customCalls, 1);
    EXPECT_FALSE(store->segments().at(0).exportSettings);
    EXPECT_FALSE(menu.isVisible());

    menu.show();
    row(menu, ExportPresetCatalog::name(QStringLiteral("kadrel.builtin.p04")))->click();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->presetId, QString("kadrel.builtin.p04"));
    EXPECT_EQ(store->segments().at(0).exportSettings.toOptional(), applied);
    EXPECT_FALSE(menu.isVisible());
    // The menu follows the store: the new choice is marked.
    EXPECT_TRUE(row(menu, ExportPresetCatalog::name(QStringLiteral("kadrel.builtin.p04")))->isSelected());
}
