/*
 * Checks the help reference, the guidance settings and the tutorial through the data and widgets
 * their views expose. The help views read shortcuts and speed presets from a ConfigStore, so tests
 * change the store and expect an existing view to follow. The guidance tests do the same with a
 * GuidanceStore over a temporary settings file. Links between windows are checked by collecting
 * the ids passed to a callback. Expected texts go through L10n, so the tests do not depend on the
 * language in use.
 */
#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Guidance.h"
#include "Localization/L10nKeys/Help.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/Tutorial.h"
#include "Localization/LocalizationStore.h"
#include "Models/Config/ShortcutConflictAnalyzer.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/GuidanceStore.h"
#include "Views/Help/GuidanceSettingsSection.h"
#include "Views/Help/HelpContentView.h"
#include "Views/Help/HelpSettingsPage.h"
#include "Views/Help/HelpView.h"
#include "Views/Tutorial/TutorialView.h"

#include "support/InMemoryCredentialStore.h"

#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own configuration in a temporary folder, with credentials kept in memory so
// that nothing reaches the system's credential storage.
struct ConfigFixture {
    ConfigFixture()
    {
        ConfigStore::Options options;
        options.folder = dir.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        store = std::make_unique<ConfigStore>(std::move(options));
    }
    // Declared before the store so that it is destroyed after it: the folder exists for as long as
    // the store may use it.
    QTemporaryDir dir;
    std::unique_ptr<ConfigStore> store;
};

// Reduces the sections to their row counts, so that one comparison checks both the number of
// sections and the size of each.
QList<int> rowCounts(const QList<HelpReference::Section> &sections)
{
    QList<int> counts;
    for (const auto &section : sections)
        counts.append(int(section.rows.size()));
    return counts;
}

} // namespace

TEST(HelpReference, KeycapsAndAmounts)
{
    // One cap per key, named as the fixed shortcuts' caps are: what was typed
    // as "ctrl" is the Ctrl key, shown "Ctrl", never "CTRL+Z" or another key.
    const std::vector<std::pair<const char *, QStringList>> caps = {
        {"k", {"K"}},
        {" ", {"Space"}},
        {"", {""}},
        {"  ", {"  "}},
        {"cmd+f", {"Ctrl", "F"}},
        {"ctrl+z", {"Ctrl", "Z"}},
        {"Control + Shift + z", {"Shift", "Ctrl", "Z"}},
        {"super+k", {"Super", "K"}},
        {"alt+shift+space", {"Alt", "Shift", "Space"}},
        {"Esc", {"Esc"}},
        {"+", {"+"}},
    };
    // Modifiers come out in a fixed order whatever was typed: "Control + Shift + z" gives Shift,
    // Ctrl, Z. A lone "+" is a key and not a separator, and one blank is Space while two are kept
    // as they are.
    for (const auto &[configured, cap] : caps)
        EXPECT_EQ(ShortcutConflictAnalyzer::keycaps(QString::fromLatin1(configured)), cap) << configured;
    // Whole numbers lose their decimals and others keep one, so 5 gives "5", 2.5 gives "2.5" and
    // 0.04 is rounded to "0.0".
    const std::vector<std::pair<double, const char *>> amounts = {{5, "5"}, {2.5, "2.5"}, {0.04, "0.0"}, {12, "12"}};
    for (const auto &[amount, text] : amounts)
        EXPECT_EQ(HelpReference::amountNumber(amount), QString::fromLatin1(text)) << amount;
    EXPECT_EQ(HelpReference::amountLabel(Step::frames(3)), L10n::text(L10nKeys::Help::amountFrames, {QStringLiteral("3")}));
    EXPECT_EQ(HelpReference::amountLabel(Step::seconds(2.5)),
              L10n::text(L10nKeys::Help::amountSeconds, {QStringLiteral("2.5")}));
}

TEST(HelpContentView, RowsComeFromTheCurrentShortcutsAndPreset)
{
    ConfigFixture config;
    HelpContentView view(config.store.get(), {}, false);
    // The positions used below, in the sections and in the flat list of accessible names, rely on
    // these counts. Adding a row to the reference means adjusting them too.
    EXPECT_EQ(rowCounts(view.shownSections()), (QList<int>{8, 10, 3, 3, 2}));
    const auto &playback = view.shownSections()[0].rows;
    EXPECT_EQ(playback[0].keys, QStringList{QStringLiteral("K")});
    EXPECT_TRUE(playback[0].configurable);
    EXPECT_EQ(playback[1].keys, QStringList{QStringLiteral("Space")});
    EXPECT_FALSE(playback[1].configurable);
    const auto &menu = view.shownSections()[3].rows;
    EXPECT_EQ(menu[2].keys, (QStringList{QStringLiteral("Shift"), QStringLiteral("Ctrl"), QStringLiteral("Z")}));
    // The accessible names form one list across all sections: 8 + 10 + 3 rows come before the
    // fourth section, and its third row is 2 further on, at 23.
    EXPECT_EQ(view.capsAccessibleNames().value(8 + 10 + 3 + 2),
              L10n::text(L10nKeys::Help::accessibilityFixed, {QStringLiteral("Shift+Ctrl+Z")}));
    EXPECT_EQ(view.capsAccessibleNames().value(0),
              L10n::text(L10nKeys::Help::accessibilityConfigurable, {QStringLiteral("K")}));

    // A changed binding and another active preset show at once.
    Shortcuts shortcuts = config.store->shortcuts();
    shortcuts.togglePlay = QStringLiteral(" ");
    shortcuts.customFunction = QStringLiteral("shift+q");
    config.store->updateShortcuts(shortcuts);
    // A copy is edited and written back before preset 1 is made active, so the view must show the
    // edited 2.5 seconds after the switch.
    SpeedPreset preset = config.store->speedPresets().value(1);
    preset.fastForward = Step::seconds(2.5);
    config.store->updateSpeedPreset(1, preset);
    config.store->switchSpeedPreset(1);
    EXPECT_EQ(view.shownSections()[0].rows[0].keys, QStringList{QStringLiteral("Space")});
    EXPECT_EQ(view.shownSections()[2].rows[0].keys, (QStringList{QStringLiteral("Shift"), QStringLiteral("Q")}));
    // A Ctrl binding reads as the fixed Ctrl shortcuts do.
    shortcuts.addCutPoint = QStringLiteral("ctrl+z");
    // The same copy is sent again, so the two bindings changed earlier stay in force.
    config.store->updateShortcuts(shortcuts);
    EXPECT_EQ(view.shownSections()[1].rows[0].keys, (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Z")}));
    // Position 8 is the first row of the second section, after the eight playback rows. Its caps
    // look like a fixed shortcut's, but its name still says that it can be configured.
    EXPECT_EQ(view.capsAccessibleNames().value(8),
              L10n::text(L10nKeys::Help::accessibilityConfigurable, {QStringLiteral("Ctrl+Z")}));
    const QString ff = L10n::text(L10nKeys::Help::amountSeconds, {QStringLiteral("2.5")});
    EXPECT_EQ(view.shownSections()[0].rows[2].description, L10n::text(L10nKeys::Help::rowFastForward, {ff}));
    EXPECT_EQ(view.shownSections()[2].rows[2].description,
              L10n::text(L10nKeys::Help::rowSwitchPreset, {config.store->activeSpeedPresetDisplayName()}));
    EXPECT_TRUE(view.shownSubtitle().contains(ff));
}

TEST(HelpContentView, EmbeddedHasNoTitleNorTutorialButton)
{
    ConfigFixture config;
    // Collects ids over both rounds of the loop; the single entry expected afterwards comes from
    // the window variant, as the embedded one has no button to click.
    QStringList opened;
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "window");
        HelpContentView view(config.store.get(), [&](const QString &id) { opened.append(id); }, embedded);
        EXPECT_EQ(view.titleLabel() != nullptr, !embedded);
        EXPECT_EQ(view.tutorialButton() != nullptr, !embedded);
        const SpeedPreset preset = config.store->activeSpeedPreset();
        EXPECT_EQ(view.shownSubtitle(),
                  HelpReference::subtitle(embedded, preset, config.store->activeSpeedPresetDisplayName()));
        if (view.tutorialButton())
            view.tutorialButton()->click();
    }
    EXPECT_EQ(opened, QStringList{AuxiliaryWindow::tutorialId});

    HelpView window(config.store.get(), {});
    EXPECT_EQ(window.minimumSize(), QSize(560, 520));
    EXPECT_FALSE(window.content()->isEmbedded());
}

TEST(GuidanceSettingsSection, ReviewResetAndTutorial)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("g.ini")), QSettings::IniFormat);
    GuidanceStore::Options options;
    options.defaults = &settings;
    options.majorVersionOverride = QStringLiteral("1");
    // Drops the function it is given, so nothing delayed runs during the test, and returns a
    // function that does nothing.
    options.scheduler = [](std::chrono::milliseconds, QObject *, std::function<void()>) {
        return std::function<void()>([] {});
    };
    { GuidanceStore first(options); } // records the running major version, so the flags below stay
    for (const char *key : {"guidance.timeline.v1", "guidance.waveform.v1", "guidance.quickCut.v1"})
        settings.setValue(QString::fromLatin1(key), true);
    // Created after the flags are written, so it starts with all three guides marked as seen.
    GuidanceStore reloaded(options);
    QStringList opened;
    GuidanceSettingsSection section(&reloaded, [&](const QString &id) { opened.append(id); });
    ASSERT_EQ(section.reviewButtons().size(), 3);
    EXPECT_EQ(section.reviewButtons()[1]->text(),
              L10n::text(L10nKeys::Guidance::review, {L10n::text(L10nKeys::Guidance::guideWaveform)}));
    EXPECT_EQ(section.reviewButtons()[1]->toolTip(), L10n::text(L10nKeys::Guidance::reviewHelp));

    // No video is open: the reviewed guide is the active one all the same.
    section.reviewButtons()[1]->click();
    // Reviewing a guide clears that guide's flag only; the others stay seen.
    EXPECT_FALSE(settings.value(QStringLiteral("guidance.waveform.v1")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("guidance.timeline.v1")).toBool());
    EXPECT_EQ(reloaded.activeGuide(), GuidanceStore::Guide::waveform);

    section.resetButton()->click();
    for (const char *key : {"guidance.timeline.v1", "guidance.waveform.v1", "guidance.quickCut.v1"})
        EXPECT_FALSE(settings.value(QString::fromLatin1(key)).toBool()) << key;
    // With all flags cleared, the timeline guide comes first again, even though the waveform guide
    // was active a moment ago.
    EXPECT_EQ(reloaded.activeGuide(), GuidanceStore::Guide::timeline);

    section.tutorialButton()->click();
    EXPECT_EQ(opened, QStringList{AuxiliaryWindow::tutorialId});
}

TEST(HelpSettingsPage, HoldsTheGuidesAboveTheEmbeddedReference)
{
    ConfigFixture config;
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("g.ini")), QSettings::IniFormat);
    GuidanceStore guidance(&settings, QStringLiteral("1"));
    // Holds plain pointers to the two stores, which are therefore declared before the page and
    // outlive it.
    SettingsEnvironment environment;
    environment.configStore = config.store.get();
    environment.guidanceStore = &guidance;
    HelpSettingsPage page(environment);
    ASSERT_TRUE(page.guidanceSection());
    ASSERT_TRUE(page.reference());
    EXPECT_TRUE(page.reference()->isEmbedded());
    // The same counts as in the separate window: embedding leaves out the title and the tutorial
    // button, but no rows.
    EXPECT_EQ(rowCounts(page.reference()->shownSections()), (QList<int>{8, 10, 3, 3, 2}));
}

TEST(TutorialView, TabsSectionsAndNumbering)
{
    const QList<TutorialView::Tab> tabs = TutorialView::tabs();
    ASSERT_EQ(tabs.size(), 4);
    // Does for a tutorial tab what rowCounts does for the help sections, whose type is a different
    // one.
    const auto rowsOf = [](const TutorialView::Tab &tab) {
        QList<int> counts;
        for (const auto &section : tab.sections)
            counts.append(int(section.rows.size()));
        return counts;
    };
    EXPECT_EQ(rowsOf(tabs[0]), QList<int>{4});
    EXPECT_EQ(rowsOf(tabs[1]), (QList<int>{5, 5, 6, 3}));
    EXPECT_EQ(rowsOf(tabs[2]), QList<int>{6});
    EXPECT_EQ(rowsOf(tabs[3]), (QList<int>{3, 3, 3}));
    EXPECT_EQ(tabs[0].note, L10n::text(L10nKeys::Tutorial::note));
    // Numbering starts again in every section.
    for (const auto &section : tabs[3].sections)
        for (int i = 0; i < section.rows.size(); ++i)
            EXPECT_EQ(section.rows[i].index, i + 1);
    // The waveform's first gesture differs from the timeline's only by its label.
    const auto &timeline = tabs[1].sections[0].rows[0];
    const auto &waveform = tabs[1].sections[1].rows[0];
    EXPECT_EQ(waveform.label, L10n::text(L10nKeys::Tutorial::gestureClickDrag));
    EXPECT_EQ(waveform.detail, timeline.detail);
    EXPECT_EQ(tabs[2].sections[0].rows[0].label, L10n::text(L10nKeys::Segment::exportMaster));
}

TEST(TutorialView, OpensOnQuickStartAndKeepsTheTabWhenTextsChange)
{
    QStringList opened;
    TutorialView view([&](const QString &id) { opened.append(id); });
    EXPECT_EQ(view.minimumSize(), QSize(480, 400));
    EXPECT_EQ(view.tabWidget()->count(), 4);
    EXPECT_EQ(view.tabWidget()->currentIndex(), 0);
    EXPECT_TRUE(view.shownTexts(0).contains(L10n::text(L10nKeys::Tutorial::quickStartStep1Title)));
    view.tabWidget()->setCurrentIndex(1);
    // The language selection is shared by the whole process, so it is saved here and put back
    // below; otherwise later tests would run in Japanese. The checks in between are expectations,
    // which carry on after a failure, so the restoring line is still reached.
    const auto before = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("ja")));
    EXPECT_EQ(view.tabWidget()->currentIndex(), 1);
    // The expected text is looked up after the switch, so it is the new language's and an
    // unrefreshed tab title would not match.
    EXPECT_EQ(view.tabWidget()->tabText(1), L10n::text(L10nKeys::Tutorial::tabGestures));
    EXPECT_TRUE(view.shownTexts(1).contains(L10n::text(L10nKeys::Tutorial::gestureFKey)));
    LocalizationStore::shared().setSelection(before);
    view.helpButton()->click();
    EXPECT_EQ(opened, QStringList{AuxiliaryWindow::helpId});
}
