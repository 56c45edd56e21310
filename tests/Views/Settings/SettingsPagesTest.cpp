/*
 * Plays a user's actions on the settings pages and compares what each page shows with what its
 * store holds. Edits travel from a control into the store and, for the configuration, on to a JSON
 * file; the pages also have to follow changes made behind their back. The fixture builds a
 * configuration store in a temporary folder, while the language and about pages get stores or
 * fakes of their own. Text fields commit on Return or when the page is left, so several tests look
 * at the store both before and after that moment.
 */
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/Components/NumericLineEdit.h"
#include "DesignSystem/Components/RepeatStepButton.h"
#include "DesignSystem/Components/SingleLineTextField.h"
#include "Foundation/DateTimeText.h"
#include "Foundation/SerialFileWriter.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Appearance.h"
#include "Localization/L10nKeys/Language.h"
#include "Localization/L10nKeys/Shortcuts.h"
#include "Localization/L10nKeys/Speed.h"
#include "Localization/L10nKeys/Update.h"
#include "Localization/LanguagePackError.h"
#include "Localization/LanguagePackTestSupport.h"
#include "Models/Update/UpdateStatus.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Update/UpdateStore.h"
#include "support/AsyncTest.h"
#include "support/FakeFileDialogService.h"
#include "support/InMemoryCredentialStore.h"
#include "support/UpdateTestSupport.h"
#include "Views/Settings/AboutSettingsSection.h"
#include "Views/Settings/AdjustmentInput.h"
#include "Views/Settings/AppearanceConfigSection.h"
#include "Views/Settings/ConfigPanel.h"
#include "Views/Settings/LanguageSettingsView.h"
#include "Views/Settings/PresetNameField.h"
#include "Views/Settings/ShortcutInput.h"
#include "Views/Settings/ShortcutsSettingsView.h"
#include "Views/Settings/SpeedPresetSettingsView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// Gives each test its own configuration store. The order of the members is part of the setup: the
// initializer of `store` calls makeStore(), which uses the folder, the writer and the list of
// applied modes, so these have to be declared above it.
class SettingsPagesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::shared_ptr<SerialFileWriter> writer = std::make_shared<SerialFileWriter>();
    QList<AppearanceMode> applied;
    std::unique_ptr<ConfigStore> store = makeStore();

    std::unique_ptr<ConfigStore> makeStore()
    {
        ConfigStore::Options options;
        options.folder = dir.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        // The writer is shared with the store so that a test can flush it and then read a finished
        // file.
        options.writer = writer;
        // Records each applied appearance instead of changing the look of the running test; the
        // last entry is the newest.
        options.applyAppearance = [this](AppearanceMode mode) { applied << mode; };
        return std::make_unique<ConfigStore>(std::move(options));
    }

    nlohmann::json fileJson() const
    {
        // Waits for the queued writes before reading; without it the file could still hold the
        // state before the last change. A file that cannot be opened gives a null JSON value.
        writer->flush();
        QFile file(dir.filePath(QStringLiteral("config.json")));
        if (!file.open(QIODevice::ReadOnly))
            return nlohmann::json();
        return nlohmann::json::parse(file.readAll().toStdString());
    }

    static void type(QLineEdit *editor, const QString &text)
    {
        // Clears the field, then sends real key events, so validators and the handlers for typing
        // run as they do for a user. With an empty text no keys are sent, but the deletion and
        // Return still commit an empty field.
        editor->selectAll();
        editor->del();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

} // namespace

// A choice goes to the store, is on disk at once and applied; the detail line
// follows the stored mode; choosing the stored mode does nothing.
TEST_F(SettingsPagesTest, AppearancePageWritesTheConfiguration)
{
    AppearanceConfigSection page(store.get());
    const AppearanceMode initial = store->appearance();
    // Picks a mode that differs from the current one, whatever the default is, because clicking
    // the stored mode does nothing.
    const AppearanceMode other = initial == AppearanceMode::light ? AppearanceMode::dark : AppearanceMode::light;
    const auto detailKey = [](AppearanceMode mode) {
        namespace K = L10nKeys::Appearance;
        return mode == AppearanceMode::light ? K::modeLightDetail
               : mode == AppearanceMode::dark ? K::modeDarkDetail
                                              : K::modeSystemDetail;
    };
    EXPECT_EQ(page.detailLabel()->text(), L10n::text(detailKey(initial)));

    page.segment(other)->click();
    EXPECT_EQ(store->appearance(), other);
    // No pending save means that the choice was handed to the writer at once instead of waiting
    // for a delayed save.
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(fileJson()["appearance"], rawValue(other).toStdString());
    EXPECT_EQ(applied.last(), other);
    EXPECT_EQ(page.detailLabel()->text(), L10n::text(detailKey(other)));

    const qsizetype before = applied.size();
    // The second click meets a mode already stored. The count of applied modes must not move,
    // which shows that the page did not write the same value again.
    page.segment(other)->click();
    EXPECT_EQ(applied.size(), before);

    // Changed through the store, not the page, so the detail line can only be right if the page
    // listens to the store.
    store->setAppearance(AppearanceMode::system);
    EXPECT_EQ(page.detailLabel()->text(), L10n::text(detailKey(AppearanceMode::system)));
}

// Typed keys are kept trimmed and in lower case, stored on Return, and every
// clash shows under its slot with the count on top.
TEST_F(SettingsPagesTest, ShortcutPageShowsClashes)
{
    namespace K = L10nKeys::Shortcuts;
    ShortcutsSettingsView page(store.get());
    EXPECT_TRUE(page.shownSummary().isEmpty());
    const auto editor = [&](ShortcutSlot slot) { return page.input(slot)->field()->lineEditor(); };

    // A fixed key of the main window.
    editor(ShortcutSlot::fastForward)->selectAll();
    editor(ShortcutSlot::fastForward)->del();
    // Leading space and capitals are typed on purpose: " Shift+Z" has to appear in the draft as
    // "shift+z". The keys are sent without Return, so the draft and the stored value can be told
    // apart.
    QTest::keyClicks(editor(ShortcutSlot::fastForward), QStringLiteral(" Shift+Z"));
    EXPECT_EQ(page.input(ShortcutSlot::fastForward)->draft(), QStringLiteral("shift+z"));
    EXPECT_EQ(store->shortcuts().fastForward, QStringLiteral("l")); // not stored while typing
    QTest::keyClick(editor(ShortcutSlot::fastForward), Qt::Key_Return);
    EXPECT_EQ(store->shortcuts().fastForward, QStringLiteral("shift+z"));
    EXPECT_EQ(page.shownConflict(ShortcutSlot::fastForward),
              L10n::text(K::conflictWithFixed, {L10n::text(K::fixedToggleZoom)}));
    EXPECT_EQ(fileJson()["shortcuts"]["fastForward"], "shift+z");

    // Two slots on one key name each other.
    type(editor(ShortcutSlot::rewind), QStringLiteral("a"));
    EXPECT_EQ(page.shownConflict(ShortcutSlot::rewind),
              L10n::text(K::conflictWithOthers, {L10n::text(K::actionDecreaseSpeed)}));
    EXPECT_EQ(page.shownConflict(ShortcutSlot::decreaseSpeed),
              L10n::text(K::conflictWithOthers, {L10n::text(K::actionRewind)}));
    // The count is per slot, not per pair: fast forward clashes with a fixed key, rewind and
    // decrease speed with each other, which makes three.
    EXPECT_EQ(page.shownSummary(), L10n::plural(K::conflictSummary, 3));
    EXPECT_TRUE(page.shownConflict(ShortcutSlot::togglePlay).isEmpty());

    // A key of the menus typed with "ctrl": that is the Ctrl key, Undo's.
    type(editor(ShortcutSlot::addCutPoint), QStringLiteral("ctrl+z"));
    EXPECT_EQ(store->shortcuts().addCutPoint, QStringLiteral("ctrl+z"));
    EXPECT_EQ(page.shownConflict(ShortcutSlot::addCutPoint),
              L10n::text(K::conflictWithFixed, {L10n::text(K::fixedUndo)}));
    type(editor(ShortcutSlot::addCutPoint), QStringLiteral("ctrl+q"));
    EXPECT_EQ(page.shownConflict(ShortcutSlot::addCutPoint),
              L10n::text(K::conflictWithFixed, {L10n::text(K::fixedQuit)}));
    // Back to the slot's default, which clears the clash. The fixed keys tried before it show that
    // the message follows the key last committed.
    type(editor(ShortcutSlot::addCutPoint), QStringLiteral("x"));
    EXPECT_TRUE(page.shownConflict(ShortcutSlot::addCutPoint).isEmpty());

    // A speed preset digit; an empty slot never clashes.
    type(editor(ShortcutSlot::nextSegment), QStringLiteral("3"));
    EXPECT_EQ(page.shownConflict(ShortcutSlot::nextSegment), L10n::text(K::conflictWithSpeedPreset));
    // Return on an emptied field stores an empty shortcut, which takes the slot out of the
    // comparison with the others.
    type(editor(ShortcutSlot::nextSegment), QString());
    EXPECT_EQ(store->shortcuts().nextSegment, QString());
    EXPECT_TRUE(page.shownConflict(ShortcutSlot::nextSegment).isEmpty());

    // Reset, confirmed: the defaults come back into every field.
    page.resetButton()->click();
    // The reset button only opens the question. The values change when its confirm button is
    // pressed, found here by its object name.
    ASSERT_TRUE(page.resetConfirmation());
    page.resetConfirmation()->findChild<QAbstractButton *>(QStringLiteral("confirmButton"))->click();
    EXPECT_EQ(store->shortcuts(), Shortcuts());
    // The field has to be checked as well as the store: a page that did not listen would go on
    // showing "shift+z".
    EXPECT_EQ(page.input(ShortcutSlot::fastForward)->draft(), QStringLiteral("l"));
    EXPECT_TRUE(page.shownSummary().isEmpty());
}

// Amounts are clamped into the limits of their step; a text that is no number
// changes nothing; the unit changes alone.
TEST_F(SettingsPagesTest, SpeedPresetLimits)
{
    SpeedPresetSettingsView page(store.get());
    ASSERT_EQ(page.sectionCount(), 5);
    // Headers count from one: the section at index 2 is titled with the number 3.
    EXPECT_EQ(page.sectionHeader(2), L10n::text(L10nKeys::Speed::presetHeader, {3}));
    EXPECT_TRUE(page.showsActiveBadge(store->activeSpeedPresetIndex()));

    // The values serve as row numbers in page.adjustment(), so their order has to match the order
    // of the rows on the page.
    enum Row { fastForward, rewind, wheel };
    struct Case {
        Row row;
        const char *typed;
        double stored;
    };
    // All cases type into the preset at index 1, one after another, so their order matters: "0" is
    // raised to 0.1, "20000" is cut to 10000, and "abc" leaves that 10000 alone. The lower limit
    // differs by row: 0.5 in the wheel row becomes 1, where fast forward could go down to 0.1.
    const Case cases[] = {
        {fastForward, "0", 0.1}, {fastForward, "20000", 10000}, {fastForward, "abc", 10000},
        {rewind, "2.5", 2.5},    {wheel, "0.5", 1},             {wheel, "12", 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in row " + std::to_string(c.row));
        type(page.adjustment(1, c.row)->amountField()->editor(), QString::fromLatin1(c.typed));
        const SpeedPreset preset = store->speedPresets()[1];
        const Step step = c.row == fastForward ? preset.fastForward : c.row == rewind ? preset.rewind : preset.wheel;
        EXPECT_DOUBLE_EQ(step.amount, c.stored);
    }
    // The neighbouring preset still equals its default, so the edits reached only the preset whose
    // section was used.
    EXPECT_EQ(store->speedPresets()[0], SpeedPreset::defaultPresets()[0]);

    // Minus at the lower limit stays there; plus steps by 0.1.
    type(page.adjustment(0, fastForward)->amountField()->editor(), QStringLiteral("0.1"));
    // Real mouse clicks on the step buttons. From 0.1, minus would give 0 and is held at 0.1; plus
    // then gives 0.2, which shows that the click before it left no hidden remainder.
    QTest::mouseClick(page.adjustment(0, fastForward)->amountField()->minusButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(store->speedPresets()[0].fastForward.amount, 0.1);
    QTest::mouseClick(page.adjustment(0, fastForward)->amountField()->plusButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(store->speedPresets()[0].fastForward.amount, 0.2);

    // A wheel step of 10 frames becomes 10 seconds.
    QComboBox *unit = page.adjustment(2, wheel)->unitPicker();
    ASSERT_EQ(store->speedPresets()[2].wheel, Step::frames(10));
    unit->setCurrentIndex(0);
    // setCurrentIndex() does not send activated(), the signal for a user's choice, so it is sent
    // by hand. Index 0 stands for seconds; the amount stays 10 and is not converted.
    Q_EMIT unit->activated(0);
    EXPECT_EQ(store->speedPresets()[2].wheel, Step::seconds(10));

    // Names are trimmed; a blank name puts the stored one back.
    QLineEdit *name = page.nameField(3)->field()->lineEditor();
    type(name, QStringLiteral("  Coarse  "));
    EXPECT_EQ(store->speedPresets()[3].name, QStringLiteral("Coarse"));
    type(name, QStringLiteral("   "));
    EXPECT_EQ(store->speedPresets()[3].name, QStringLiteral("Coarse"));
    // A blank name is refused, and the field must not stay blank either: it shows the stored name
    // again.
    EXPECT_EQ(name->text(), QStringLiteral("Coarse"));

    // The active preset is switched through the store, and the badge has to move with it, leaving
    // section 0.
    store->switchSpeedPreset(3);
    EXPECT_TRUE(page.showsActiveBadge(3));
    EXPECT_FALSE(page.showsActiveBadge(0));
}

// Importing a file that is not a pack reports it and keeps the pack that
// was there, still chosen; a pack short of keys shows how complete it is.
TEST_F(SettingsPagesTest, LanguageImportOfABrokenFileKeepsThePreviousPack)
{
    using namespace LanguagePackTestSupport;
    Fixture packs;
    // Eight keys, so that a pack lacking one gives a percentage that has to be rounded.
    nlohmann::json reference;
    for (int i = 0; i < 8; ++i)
        reference["common.k" + std::to_string(i)] = "v";
    packs.writeBuiltIn("zh-Hans", reference);
    packs.writeBuiltIn("en", reference);
    auto settings = packs.settings();
    LocalizationStore localization(packs.catalog(), settings.get(), [] { return QStringList{QStringLiteral("en")}; });
    // Made the shared store so that the page and the lookups of expected texts in this test use
    // the same languages. It is a local object, so the shared pointer has to be cleared again
    // before the test returns.
    LocalizationStore::setShared(&localization);

    FakeFileDialogService dialogs;
    SettingsEnvironment environment;
    environment.localization = &localization;
    environment.fileDialogs = &dialogs;
    LanguageSettingsView page(environment);
    EXPECT_EQ(page.shownPackIds(), (QStringList{"zh-Hans", "en"}));
    // Built-in packs offer no deletion, so the accessor gives a null pointer for them; the
    // imported "de" gets a button later.
    EXPECT_EQ(page.deleteButton(QStringLiteral("en")), nullptr);
    EXPECT_FALSE(page.showsIssues());

    nlohmann::json seven = reference;
    seven.erase("common.k0");
    // The answer has to be queued before the click, because the page asks the file dialog while it
    // handles that click.
    dialogs.openAnswers << packs.writeOutside(QStringLiteral("a/de.json"), bytes(pack("de", seven)));
    page.importButton()->click();
    EXPECT_EQ(page.shownPackIds(), (QStringList{"zh-Hans", "en", "de"}));
    EXPECT_EQ(page.completenessLine(QStringLiteral("de")),
              L10n::text(L10nKeys::Language::packsCompleteness, {qint64(88), qint64(1)}));
    EXPECT_TRUE(page.completenessLine(QStringLiteral("en")).isEmpty());
    EXPECT_NE(page.deleteButton(QStringLiteral("de")), nullptr);
    localization.setSelection(LocalizationStore::Selection::language(QStringLiteral("de")));
    EXPECT_EQ(page.picker()->currentData().toString(), QStringLiteral("de"));

    // Same file name in another folder, so the broken file would take the place of the pack
    // imported before. The checks below cover the list, the selection, the active language and the
    // picker, each of which could have lost it.
    dialogs.openAnswers << packs.writeOutside(QStringLiteral("b/de.json"), QByteArray("{ not a pack"));
    page.importButton()->click();
    ASSERT_TRUE(page.errorAlert());
    EXPECT_EQ(page.errorAlert()->text(), L10n::text(L10nKeys::Language::importErrorTitle));
    EXPECT_EQ(page.errorAlert()->informativeText(), LanguagePackError::invalidJSON().localizedMessage());
    EXPECT_EQ(page.shownPackIds(), (QStringList{"zh-Hans", "en", "de"}));
    EXPECT_EQ(localization.selection(), LocalizationStore::Selection::language(QStringLiteral("de")));
    EXPECT_EQ(localization.activeLanguageID(), QStringLiteral("de"));
    EXPECT_EQ(page.picker()->currentData().toString(), QStringLiteral("de"));
    page.errorAlert()->findChild<QAbstractButton *>(QStringLiteral("okButton"))->click();
    // The alert goes away through the event loop, not inside the click, so its end is waited for.
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !page.errorAlert(); }));

    // Deleting the chosen pack after confirming goes back to the system's language.
    page.deleteButton(QStringLiteral("de"))->click();
    ASSERT_TRUE(page.deletionConfirmation());
    page.deletionConfirmation()->findChild<QAbstractButton *>(QStringLiteral("confirmButton"))->click();
    EXPECT_EQ(page.shownPackIds(), (QStringList{"zh-Hans", "en"}));
    // The chosen language no longer exists, so the selection falls back to following the system,
    // which is row 0 of the picker.
    EXPECT_TRUE(localization.selection().isSystem());
    EXPECT_EQ(page.picker()->currentIndex(), 0);

    LocalizationStore::setShared(nullptr);
}

namespace {

// An update status that the test sets by hand. Pressing the button only raises a counter and
// changes no state, so the page's reaction to a check can be tested apart from who asked for it.
class FakeUpdateStatus : public UpdateStatus
{
public:
    bool checking = false;
    bool failed = false;
    std::optional<QDateTime> last;
    int manualChecks = 0;

    bool isChecking() const override { return checking; }
    bool hasFailed() const override { return failed; }
    std::optional<QDateTime> lastCheckedAt() const override { return last; }
    void checkManually() override { ++manualChecks; }
    void set(bool nowChecking, bool nowFailed, std::optional<QDateTime> at = std::nullopt)
    {
        // The three fields are written before the signal, since a listener reads them back while
        // it runs. Leaving out the time clears the last check.
        checking = nowChecking;
        failed = nowFailed;
        last = at;
        Q_EMIT changed();
    }
};

} // namespace

// Build above version; the update part only with update checks at hand, and
// it follows every check, whoever started it.
TEST(AboutSettingsSection, ShowsVersionAndFollowsTheChecks)
{
    AppVersion version;
    // Only the short version is set. The build number is left at its default, and the page is
    // expected to show "0" for it rather than an empty line.
    version.shortVersion = QStringLiteral("2.1");
    AboutSettingsSection bare(version, nullptr);
    EXPECT_EQ(bare.shownBuild(), QStringLiteral("0"));
    EXPECT_EQ(bare.shownVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(bare.updateSection(), nullptr);

    FakeUpdateStatus status;
    AboutSettingsSection page(version, &status);
    ASSERT_TRUE(page.updateSection());
    EXPECT_EQ(page.shownLastChecked(), L10n::text(L10nKeys::Update::neverChecked));
    EXPECT_TRUE(page.shownCheckState().isEmpty());
    page.checkNowButton()->click();
    EXPECT_EQ(status.manualChecks, 1);

    // The check starts without the button being pressed, and the page still has to disable the
    // button and say that a check is running.
    status.set(true, false);
    EXPECT_FALSE(page.checkNowButton()->isEnabled());
    EXPECT_EQ(page.shownCheckState(), L10n::text(L10nKeys::Update::checking));

    const QDateTime at(QDate(2026, 1, 5), QTime(15, 4), Qt::UTC);
    // A failed check still brings a time, so the page shows the failure and the moment of the
    // check together, and the button can be pressed again.
    status.set(false, true, at);
    EXPECT_TRUE(page.checkNowButton()->isEnabled());
    EXPECT_EQ(page.shownCheckState(), L10n::text(L10nKeys::Update::failed));
    EXPECT_EQ(page.shownLastChecked(), DateTimeText::mediumDateShortTime(at, L10n::locale()));
    // Medium date, short time (ICU versions differ in the space before PM).
    QString english = DateTimeText::mediumDateShortTime(at, QLocale(QStringLiteral("en")));
    // U+202F is a narrow no-break space that some ICU versions put before PM. Replacing it by a
    // plain space lets one expected text fit them all; 15:04 reads as 3:04 PM.
    english.replace(QChar(0x202F), QLatin1Char(' '));
    EXPECT_EQ(english, QStringLiteral("Jan 5, 2026, 3:04 PM"));

    status.set(false, false, at);
    EXPECT_TRUE(page.shownCheckState().isEmpty());
}

// The Check Now button stays where it is while the line beside it comes and
// goes (the check running, a failure, nothing to say).
TEST(AboutSettingsSection, CheckNowKeepsItsPlaceWhenAStatusLineAppears)
{
    AppVersion version;
    FakeUpdateStatus status;
    AboutSettingsSection page(version, &status);
    page.resize(600, page.sizeHint().height());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // A status line that appears or goes posts a layout request. It is delivered first, then the
    // remaining events, so the position is read after the page was laid out again. Only the
    // horizontal position in page coordinates is compared.
    const auto place = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return page.checkNowButton()->mapTo(&page, QPoint(0, 0)).x();
    };
    ASSERT_TRUE(page.shownCheckState().isEmpty());
    // Measured while there is no status text; the three states that follow have to give the same
    // number.
    const int alone = place();
    status.set(true, false);
    ASSERT_FALSE(page.shownCheckState().isEmpty());
    EXPECT_EQ(place(), alone);
    status.set(false, true);
    ASSERT_FALSE(page.shownCheckState().isEmpty());
    EXPECT_EQ(place(), alone);
    status.set(false, false);
    EXPECT_EQ(place(), alone);
}

// The about page tells the update store's one state in the same words as
// the menu item and the check's toast: a build without feeds cannot check
// (and its button, like the menu item, cannot be pressed), and a failed
// check says why it failed, not a second, vaguer text.
TEST(AboutSettingsSection, SaysWhatTheMenuAndTheToastSayAboutUpdateChecks)
{
    const QUrl feed(QStringLiteral("https://updates.example.com/kadrel.json"));
    // A case without a feed has no failure to script, because the store is expected to fail before
    // it fetches anything.
    struct Case {
        const char *name;
        bool configured;
        std::optional<UpdateCheckError> failure;
    };
    const QList<Case> cases = {
        {"no feed in this build", false, std::nullopt},
        {"unreachable feed", true, UpdateCheckError(UpdateCheckError::Kind::network)},
        {"server error", true, UpdateCheckError::httpStatus(503)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        QSettings defaults(home.filePath(QStringLiteral("update.ini")), QSettings::IniFormat);
        AppVersion version;
        if (c.configured)
            version.feedURL = feed;
        auto fetcher = std::make_shared<ScriptedFeedFetcher>();
        if (c.failure)
            fetcher->script(feed, *c.failure);
        // The scheduler passed in never runs the callback and returns a cancel function that does
        // nothing. The toast therefore does not expire, and its text can still be compared after
        // the wait.
        ToastStore toasts{[](std::chrono::milliseconds, QObject *, std::function<void()>) { return std::function<void()>([] {}); }};
        UpdateStore::Options options;
        options.defaults = &defaults;
        UpdateStore store(version, fetcher, &toasts, options);
        // Declared last, so the page is destroyed before the store it watches, and the store
        // before the toasts it writes to.
        AboutSettingsSection page(version, &store);

        if (!c.configured) {
            // Before any check, as the menu item reads.
            EXPECT_EQ(page.shownCheckState(), L10n::text(L10nKeys::Update::errorNotConfigured));
            EXPECT_FALSE(page.checkNowButton()->isEnabled());
        }
        // Called on the store itself, since the page's button is disabled when no feed is
        // configured. That case too has to end as failed, with a toast.
        store.checkManually();
        // Both conditions are needed: the check has to be over, and the toast has to exist before
        // its text is read through the optional below.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store.isChecking() && toasts.message(); }));
        EXPECT_EQ(store.state(), UpdateState::failed);
        EXPECT_EQ(page.shownCheckState(), *toasts.message());
        // After a failed check the button works again if there is a feed to ask; without one it
        // stays disabled.
        EXPECT_EQ(page.checkNowButton()->isEnabled(), c.configured);
    }
}

// Leaving a page while one of its fields is being edited commits the edit,
// as leaving the field would.
TEST_F(SettingsPagesTest, SwitchingPagesCommitsTheFieldBeingEdited)
{
    SettingsEnvironment environment;
    environment.configStore = store.get();
    ConfigPanel panel(environment);
    panel.show();
    panel.activateWindow();
    // Keyboard focus is given only inside an active window, so this has to succeed before the
    // field can be focused.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.setSelection(SettingsPage::shortcuts);
    auto *page = qobject_cast<ShortcutsSettingsView *>(panel.detail());
    ASSERT_TRUE(page);
    QLineEdit *editor = page->input(ShortcutSlot::addCutPoint)->field()->lineEditor();
    editor->setFocus();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return editor->hasFocus(); }));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("v"));
    // No Return was sent, so the store still holds the default "x". The "v" exists only in the
    // field until the page changes.
    EXPECT_EQ(store->shortcuts().addCutPoint, QStringLiteral("x"));

    panel.setSelection(SettingsPage::speedPresets);
    // The commit has to happen within setSelection(), with no event loop turn in between. The old
    // page's editor is not used after this point, as the panel now shows another page.
    EXPECT_EQ(store->shortcuts().addCutPoint, QStringLiteral("v"));
    EXPECT_TRUE(qobject_cast<SpeedPresetSettingsView *>(panel.detail()));
}
