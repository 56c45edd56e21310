/*
 * Drives the settings pages for user presets, archive folder names, group colours and built-in
 * presets against real stores that save into a temporary folder. The stores share one file writer;
 * to see what reached the disk, a test flushes pending work and opens a second store on the same
 * files. File pickers are answered from a scripted list, while message boxes are the real ones and
 * are answered by clicking their buttons. Changes to user presets finish later, so tests run the
 * returned task to its end or wait for a condition.
 */
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/SingleLineTextField.h"
#include "Foundation/SerialFileWriter.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportArchive.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/TemplateManager.h"
#include "Localization/L10nPlatformKeys.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Planning/UserPresetTransfer.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "support/AsyncTest.h"
#include "support/FakeFileDialogService.h"
#include "support/InMemoryCredentialStore.h"
#include "Views/Settings/ExportArchiveSettingsView.h"
#include "Views/Settings/FolderNameEditor.h"
#include "Views/Settings/MyPresetsSettingsView.h"
#include "Views/Settings/PresetSettingsView.h"
#include "Views/Settings/SegmentGroupColorPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QInputDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QStyle>

namespace {

namespace K = L10nKeys::TemplateManager;

class PresetPagesTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last, after the fixture has let go of the writer that saves
    // into it.
    QTemporaryDir dir;
    // One writer for both kinds of store, so a single flush() covers the writes of the config and
    // of the presets.
    std::shared_ptr<SerialFileWriter> writer = std::make_shared<SerialFileWriter>();
    FakeFileDialogService dialogs;

    QString presetsPath() const { return dir.filePath(QStringLiteral("presets.json")); }

    // May be called several times in one test. Each call opens the same folder with fresh, empty
    // credentials, so a second config shows what the first one saved to disk.
    std::unique_ptr<ConfigStore> makeConfig()
    {
        ConfigStore::Options options;
        options.folder = dir.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        options.writer = writer;
        return std::make_unique<ConfigStore>(std::move(options));
    }

    // Three stored presets: "Fast", "Fast (2)" and "Archive".
    std::unique_ptr<UserPresetStore> makePresets()
    {
        auto store = std::make_unique<UserPresetStore>(presetsPath(), writer);
        // "Fast" and "Fast (2)" are both taken on purpose: a further copy of "Fast" then has to
        // become "Fast (3)", which the import test relies on.
        for (const char *name : {"Fast", "Fast (2)", "Archive"}) {
            SegmentExportSettings settings;
            settings.size = 1080;
            settings.fps = 30.0;
            settings.codec = ExportCodec::h264;
            // Each add is run to its end before the next begins, which fixes the order that tests
            // use when they index presets()[0] to [2].
            EXPECT_TRUE(AsyncTest::run(store->add(QString::fromUtf8(name), settings)));
        }
        return store;
    }

    // The names in the store's order. Compared with rowNames(), they show whether the page has
    // kept up with the store.
    static QStringList names(const UserPresetStore &store)
    {
        QStringList result;
        for (const UserExportPreset &preset : store.presets())
            result << preset.name;
        return result;
    }

    static QStringList rowNames(const MyPresetsSettingsView &page)
    {
        QStringList result;
        for (int i = 0; i < page.rowCount(); ++i)
            result << page.rowName(i);
        return result;
    }

    // The whole text in one edit (a paste); typing stores each valid prefix.
    static void type(FolderNameEditor *editor, const QString &text)
    {
        editor->field()->lineEditor()->setText(text);
    }

    // Finds the button by its object name, not its caption, so it works in any language. A failed
    // ASSERT leaves only this helper and not the calling test, which then fails at its next wait
    // or check.
    static void click(QMessageBox *box, const char *button)
    {
        ASSERT_TRUE(box);
        auto *b = box->findChild<QPushButton *>(QString::fromUtf8(button));
        ASSERT_TRUE(b) << button;
        b->click();
    }
};

} // namespace

// The list follows the store's order with each preset's summary; the default
// menu offers master, the four built-in presets and the user presets.
TEST_F(PresetPagesTest, UserPresetsPageListsThreePresets)
{
    auto presets = makePresets();
    MyPresetsSettingsView page(presets.get(), nullptr, &dialogs);
    EXPECT_EQ(rowNames(page), names(*presets));
    EXPECT_FALSE(page.showsEmptyState());
    // Size, frame rate and codec are those set in makePresets(), with 30.0 written as 30. CRF 23
    // and medium were not set there and are the defaults of SegmentExportSettings.
    EXPECT_EQ(page.rowSummary(0), QStringLiteral("mp4 | 1080p | 30 | H264 | CRF 23 | medium"));
    EXPECT_TRUE(page.exportAllButton()->isEnabled());
    EXPECT_EQ(page.defaultTypeButton()->text(), L10n::text(L10nKeys::Segment::exportMaster));

    QList<QAction *> entries;
    for (QAction *action : page.defaultTypeButton()->menu()->actions())
        if (!action->isSeparator())
            entries << action;
    // Separators are left out of the count: 1 master + 4 built-in + 3 user presets = 8 entries.
    ASSERT_EQ(entries.size(), 1 + int(ExportPresetCatalog::specs().size()) + 3);
    // With no default chosen yet, master is the one that is checked.
    EXPECT_TRUE(entries[0]->isChecked());
    // User presets come last and in the store's order, so the last entry is presets()[2],
    // "Archive".
    entries.last()->trigger();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return presets->defaultPresetId() == presets->presets()[2].id; }));
    EXPECT_EQ(page.defaultTypeButton()->text(), QStringLiteral("Archive"));

    // Renaming opens on the current name; spaces and tabs around the new one go.
    page.rename(presets->presets()[0]);
    ASSERT_TRUE(page.renameDialog());
    EXPECT_EQ(page.renameDialog()->textValue(), QStringLiteral("Fast"));
    page.renameDialog()->setTextValue(QStringLiteral("  Quick\t"));
    page.renameDialog()->accept();
    // The rename is saved later, so the test waits for the row to change and only then looks at
    // the store.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page.rowName(0) == QStringLiteral("Quick"); }));
    EXPECT_EQ(presets->presets()[0].name, QStringLiteral("Quick"));

    // Deleting through the confirmation removes the row.
    page.remove(presets->presets()[1]);
    click(page.deleteDialog(), "confirmButton");
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page.rowCount() == 2; }));
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(rowNames(page), (QStringList{QStringLiteral("Quick"), QStringLiteral("Archive")}));
}

// One clash among five asks what to do; keeping both names the copy after the
// next free number. A file that fails to decode shows why and changes nothing.
// The style draws the default menu's arrow in the button's corner over a
// centred title; whatever the title, its end must stay clear of the arrow.
TEST_F(PresetPagesTest, TheDefaultMenuTitleStaysClearOfItsArrow)
{
    auto presets = makePresets();
    MyPresetsSettingsView page(presets.get(), nullptr, &dialogs);
    page.resize(900, 500);
    page.show();
    // Widths mean something only once the window is up and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QToolButton *button = page.defaultTypeButton();
    // Asked of the style, because the arrow's width differs between styles and platforms.
    const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
    const auto clearOfTheArrow = [&] {
        QCoreApplication::processEvents(); // the row lays out again
        const int title = button->fontMetrics().horizontalAdvance(button->text());
        // A centred title starts at (width - title) / 2 and so ends at (width + title) / 2. In a
        // button 200 wide with an arrow of 20, a title of 120 ends at 160 and is clear of the
        // limit of 180; one of 170 ends at 185 and is not.
        const int titleEnd = (button->width() + title) / 2;
        return titleEnd <= button->width() - arrow;
    };
    EXPECT_TRUE(clearOfTheArrow()) << button->text().toStdString();
    // A long template name as the default.
    ASSERT_TRUE(AsyncTest::run(presets->update(presets->presets()[2].id, QStringLiteral("A rather long template name"), std::nullopt)));
    ASSERT_TRUE(AsyncTest::run(presets->setDefaultPreset(presets->presets()[2].id)));
    // Waits until the button shows the long name; measuring earlier would pass on the old, short
    // title.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return button->text() == QStringLiteral("A rather long template name"); }));
    EXPECT_TRUE(clearOfTheArrow());
}

// Imports a broken file first, then five presets of which one clashes. The broken file must leave
// the store as it was, and the clash must wait for an answer before anything is added.
TEST_F(PresetPagesTest, ImportAsksAboutClashesAndKeepsBoth)
{
    auto presets = makePresets();
    MyPresetsSettingsView page(presets.get(), nullptr, &dialogs);
    QList<UserExportPreset> incoming;
    incoming << presets->presets()[0]; // same id and name as the stored "Fast"
    for (int i = 0; i < 4; ++i) {
        // New ids and names that match nothing stored, so "Fast" remains the only clash and the
        // dialog speaks of 1.
        UserExportPreset fresh = UserPresetStore::makePreset(UserPresetTransfer::makeUserPresetId(),
                                                             QStringLiteral("New %1").arg(i), SegmentExportSettings());
        incoming << fresh;
    }
    const QString file = dir.filePath(QStringLiteral("exchange.json"));
    UserPresetTransfer::write(incoming, file);

    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    {
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{ not json");
    }
    // The scripted answer of the file picker that importPresets() opens.
    dialogs.openAnswers = {broken};
    page.importPresets();
    ASSERT_TRUE(page.transferAlert());
    EXPECT_EQ(page.transferAlert()->text(), L10n::text(K::importErrorTitle));
    EXPECT_EQ(page.transferAlert()->informativeText(), L10n::text(K::invalidJSONError));
    EXPECT_EQ(presets->presets().size(), 3);
    click(page.transferAlert(), "okButton");
    // The first alert has to be gone before the next import, or the later wait for an alert could
    // be met by this old one.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !page.transferAlert(); }));

    dialogs.openAnswers = {file};
    page.importPresets();
    ASSERT_TRUE(page.conflictDialog());
    EXPECT_EQ(page.conflictDialog()->informativeText(), L10n::text(K::importConflictMessage, {qint64(1)}));
    EXPECT_EQ(presets->presets().size(), 3) << "nothing is imported before the choice";
    click(page.conflictDialog(), "keepBothButton");

    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page.transferAlert() != nullptr; }));
    EXPECT_EQ(page.transferAlert()->text(), L10n::text(K::importSuccessTitle));
    // 5 = the renamed copy of "Fast" + 4 new presets; the copy counts as imported like the rest.
    EXPECT_EQ(page.transferAlert()->informativeText(), L10n::plural(K::importSuccessMessage, 5));
    const QStringList after = names(*presets);
    EXPECT_EQ(after.mid(0, 3), (QStringList{QStringLiteral("Fast"), QStringLiteral("Fast (2)"), QStringLiteral("Archive")}));
    // Imported presets go after the stored ones, so the copy sits at index 3.
    EXPECT_EQ(after.value(3), QStringLiteral("Fast (3)"));
    EXPECT_EQ(rowNames(page), after);
    // Without the flush the second store could read the file before the import had been written.
    writer->flush();
    UserPresetStore reread(presetsPath(), writer);
    EXPECT_EQ(names(reread), after);
}

// A write that fails is reported and the change stays listed, pending (the
// save banner retries it, a quit asks); an export that cannot be written
// shows the export error.
TEST_F(PresetPagesTest, FailedWritesAreReportedAndTheChangeStaysListed)
{
    auto presets = makePresets();
    MyPresetsSettingsView page(presets.get(), nullptr, &dialogs);
    const QStringList before = rowNames(page);
    // The page is never shown in this test, so isVisible() would be false whatever the label's
    // state; isVisibleTo() tells whether it would show along with the page.
    EXPECT_FALSE(page.saveErrorLabel()->isVisibleTo(&page));

    // A folder in place of the file makes every write fail, whoever runs the tests.
    writer->flush();
    // The flush above has to come first: a write still queued from makePresets() could put the
    // file back after its removal, and the folder could then not be made in its place.
    ASSERT_TRUE(QFile::remove(presetsPath()));
    ASSERT_TRUE(QDir().mkpath(presetsPath()));

    // A new id and name, so the import goes ahead without the clash dialog and the failing write
    // is the only thing that can go wrong.
    UserExportPreset incoming = UserPresetStore::makePreset(UserPresetTransfer::makeUserPresetId(),
                                                            QStringLiteral("Pending"), SegmentExportSettings());
    const QString file = dir.filePath(QStringLiteral("one.json"));
    UserPresetTransfer::write({incoming}, file);
    dialogs.openAnswers = {file};
    page.importPresets();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return page.transferAlert() != nullptr; }));
    EXPECT_EQ(page.transferAlert()->text(), L10n::text(K::importErrorTitle));
    // The failed write does not take the preset back: the row and the store keep it, while the
    // alert and the label tell of the error.
    EXPECT_EQ(rowNames(page), before + QStringList{QStringLiteral("Pending")});
    EXPECT_EQ(names(*presets), before + QStringList{QStringLiteral("Pending")});
    EXPECT_TRUE(page.saveErrorLabel()->isVisibleTo(&page));
    EXPECT_FALSE(page.saveErrorLabel()->text().isEmpty());
    click(page.transferAlert(), "okButton");
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !page.transferAlert(); }));

    // Export into a folder that does not exist.
    dialogs.saveAnswers = {dir.filePath(QStringLiteral("missing/out.json"))};
    // The second argument is the suggested file name. It reaches the dialog with its slash and
    // colon unchanged and ".json" added.
    page.exportPresets({presets->presets()[0]}, QStringLiteral("a/b:c"));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(dialogs.saveRequests[0].defaultName, QStringLiteral("a/b:c.json"));
    EXPECT_EQ(dialogs.saveRequests[0].typesName, L10n::text(L10nPlatformKeys::FileDialog::presets));
    ASSERT_TRUE(page.transferAlert());
    EXPECT_EQ(page.transferAlert()->text(), L10n::text(K::exportErrorTitle));
    EXPECT_EQ(page.transferAlert()->informativeText(), L10n::text(K::writeError));
}

// Typed folder names are judged as they are typed: refused ones show why and
// store nothing; valid ones are stored.
TEST_F(PresetPagesTest, ArchiveFolderNameMessages)
{
    namespace A = L10nKeys::ExportArchive;
    auto config = makeConfig();
    auto presets = makePresets();
    ExportArchiveSettingsView page(config.get(), presets.get());
    // Two rows, plus one for each built-in and one for each user preset: 2 + 4 + 3 = 9.
    EXPECT_EQ(page.specKeys().size(), 2 + ExportPresetCatalog::specs().size() + 3);

    FolderNameEditor *group = page.groupEditor(QStringLiteral("A"));
    ASSERT_TRUE(group);
    type(group, QStringLiteral("Clips"));
    EXPECT_EQ(group->error(), QString());
    EXPECT_EQ(config->segmentGroup(QStringLiteral("A")).folderName, QStringLiteral("Clips"));
    EXPECT_TRUE(group->resetButton()->isEnabled());
    // One case for each kind of refusal. "CON" is a device name on Windows and stays reserved with
    // an extension. "b" clashes with group B although case differs and nothing was stored for that
    // group.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("CON.txt"), L10n::text(A::errorReserved)},
        {QStringLiteral(".."), L10n::text(A::errorDotName)},
        {QString(101, QLatin1Char('n')), L10n::text(A::errorTooLong)},
        {QStringLiteral("b"), L10n::text(A::errorDuplicate)},
    };
    for (const auto &[typed, message] : refused) {
        SCOPED_TRACE(typed.toStdString());
        type(group, typed);
        EXPECT_EQ(group->error(), message);
        // A refused text stays out of the config, so the last valid name, "Clips", remains after
        // every case.
        EXPECT_EQ(config->segmentGroup(QStringLiteral("A")).folderName, QStringLiteral("Clips"));
    }
    // Clearing the field clears the stored name and the message.
    type(group, QStringLiteral("  "));
    EXPECT_EQ(group->error(), QString());
    // A field of spaces counts as cleared: the stored name becomes absent, not an empty string,
    // and there is nothing left to reset.
    EXPECT_EQ(config->segmentGroup(QStringLiteral("A")).folderName, std::nullopt);
    EXPECT_FALSE(group->resetButton()->isEnabled());

    // Spec rows: the master name blocks the same word in another case elsewhere.
    type(page.specEditor(QStringLiteral("master")), QStringLiteral("Masters"));
    EXPECT_EQ(config->exportSpecFolderName(QStringLiteral("master")), QStringLiteral("Masters"));
    // Rows of user presets are looked up by the preset's id, not by its name.
    FolderNameEditor *userRow = page.specEditor(presets->presets()[0].id);
    ASSERT_TRUE(userRow);
    type(userRow, QStringLiteral("MASTERS"));
    EXPECT_EQ(userRow->error(), L10n::text(A::errorDuplicate));
    type(userRow, QStringLiteral("Fast cuts"));
    // Names of user presets' folders live in the preset store, which saves later, hence the wait;
    // the master's name above was in the config at once.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return presets->presets()[0].exportFolderName == QStringLiteral("Fast cuts"); }));

    // A preset removed elsewhere loses its row.
    const QString gone = presets->presets()[1].id;
    // The id was copied beforehand, because after the removal index 1 holds a different preset.
    ASSERT_TRUE(AsyncTest::run(presets->remove(gone)));
    EXPECT_EQ(page.specEditor(gone), nullptr);
    EXPECT_FALSE(page.specKeys().contains(gone));
}

// The shared colour window stores the colour of the chip that opened it last,
// also for groups without any stored setting.
TEST_F(PresetPagesTest, GroupColourEditsPersist)
{
    auto config = makeConfig();
    // The page also works without a preset store; the group rows need only the config.
    ExportArchiveSettingsView page(config.get(), nullptr);
    page.groupChip(QStringLiteral("C"))->click();
    // The second click takes over the window that the first one opened, so the colour chosen below
    // must go to Q and leave C alone.
    page.groupChip(QStringLiteral("Q"))->click();
    QColorDialog *panel = SegmentGroupColorPanel::shared().dialog();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    // Not modal, so another chip can be clicked while the window is open.
    EXPECT_FALSE(panel->isModal());
    // The change is stored at once, with no OK needed; the three bytes become "#123456".
    panel->setCurrentColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(config->segmentGroup(QStringLiteral("Q")).colorHex, QStringLiteral("#123456"));
    EXPECT_EQ(config->segmentGroup(QStringLiteral("C")).colorHex, std::nullopt);
    EXPECT_TRUE(page.groupEditor(QStringLiteral("Q"))->resetButton()->isEnabled());
    // The window is shared by the whole process, so it is closed here to keep it from staying open
    // into the next test.
    panel->close();

    // The config saves its edits with a delay, so they are pushed out before a second config reads
    // the folder.
    config->flushPendingSave();
    auto reopened = makeConfig();
    EXPECT_EQ(reopened->segmentGroup(QStringLiteral("Q")).colorHex, QStringLiteral("#123456"));
}

// Switches and the all-buttons edit the hidden set, which is on disk at once.
TEST_F(PresetPagesTest, BuiltInPresetsHideAndShow)
{
    auto config = makeConfig();
    PresetSettingsView page(config.get());
    const QStringList ids = ExportPresetCatalog::presetIDs();
    // Switches follow the order of the ids, so switch 0 belongs to ids[0]. A checked switch means
    // the preset is shown.
    ASSERT_EQ(page.switches().size(), ids.size());
    // Each of the two buttons is enabled only while it would change something: with nothing
    // hidden, only hide-all is; with one preset hidden, both are.
    EXPECT_FALSE(page.showAllButton()->isEnabled());
    EXPECT_TRUE(page.hideAllButton()->isEnabled());

    page.switches()[0]->click();
    EXPECT_EQ(config->hiddenExportPresets(), QSet<QString>{ids[0]});
    EXPECT_TRUE(page.showAllButton()->isEnabled());
    EXPECT_TRUE(page.hideAllButton()->isEnabled());
    // Flushing the writer is enough here, with no flushPendingSave(), because the hidden set is
    // handed to the writer at once.
    writer->flush();
    EXPECT_EQ(makeConfig()->hiddenExportPresets(), QSet<QString>{ids[0]});

    page.hideAllButton()->click();
    EXPECT_FALSE(page.hideAllButton()->isEnabled());
    for (QCheckBox *toggle : page.switches())
        EXPECT_FALSE(toggle->isChecked());
    writer->flush();
    // A new config reads the set back from disk, so this checks the saved state and not the one in
    // memory.
    EXPECT_EQ(makeConfig()->hiddenExportPresets().size(), ids.size());

    page.showAllButton()->click();
    EXPECT_TRUE(config->hiddenExportPresets().isEmpty());
    writer->flush();
    EXPECT_TRUE(makeConfig()->hiddenExportPresets().isEmpty());
}
