#include "Views/Settings/ConfigPanel.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/MotionSupport.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Settings.h"
#include "Stores/Config/SettingsRouter.h"
#include "Views/Settings/SettingsSidebarIconButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>

namespace {

// Pages that are only labels naming themselves, so the panel is tested apart
// from the pages' stores.
QList<SettingsPageEntry> labelPages(const QList<SettingsPage> &pages)
{
    QList<SettingsPageEntry> entries;
    for (SettingsPage page : pages)
        entries.append({page, [page](const SettingsEnvironment &) -> QWidget * { return new QLabel(rawValue(page)); }});
    return entries;
}

QString shownPage(const ConfigPanel &panel)
{
    auto *label = qobject_cast<QLabel *>(panel.detail());
    return label ? label->text() : QString();
}

} // namespace

// The sidebar lists the pages the application has, in their groups; a group
// without pages has no heading in the list and no divider in the strip.
TEST(ConfigPanel, OffersTheRegisteredPagesInSidebarOrder)
{
    SettingsEnvironment environment;
    ConfigPanel panel(environment, SettingsPageRegistry::pages());
    const QList<SettingsPage> expected{SettingsPage::appearance, SettingsPage::language, SettingsPage::shortcuts,
                                       SettingsPage::speedPresets, SettingsPage::myPresets, SettingsPage::presets,
                                       SettingsPage::exportArchive, SettingsPage::recognition, SettingsPage::help,
                                       SettingsPage::feedback,
                                       SettingsPage::about};
    EXPECT_EQ(panel.pages(), expected);

    namespace K = L10nKeys::Settings;
    QStringList rows;
    for (int i = 0; i < panel.sidebarList()->count(); ++i)
        rows << panel.sidebarList()->item(i)->text();
    EXPECT_EQ(rows, (QStringList{L10n::text(K::navGeneral), L10n::text(K::pageAppearance), L10n::text(K::pageLanguage),
                                 L10n::text(K::navPlayback), L10n::text(K::pageShortcuts),
                                 L10n::text(K::pageSpeedPresets), L10n::text(K::navExport),
                                 L10n::text(K::pageMyPresets), L10n::text(K::pagePresets),
                                 L10n::text(K::pageExportArchive), L10n::text(K::navSubtitle),
                                 L10n::text(K::pageRecognition), L10n::text(K::navHelp), L10n::text(K::pageHelp),
                                 L10n::text(K::pageFeedback),
                                 L10n::text(K::pageAbout)}));
    for (SettingsPage page : SettingsPages::all())
        EXPECT_EQ(panel.iconButton(page) != nullptr, expected.contains(page)) << rawValue(page).toStdString();
    EXPECT_EQ(panel.collapsedSidebar()->findChildren<QWidget *>(QStringLiteral("collapsedSidebarDivider")).size(), 4);
    EXPECT_EQ(panel.minimumSize(), QSize(560, 480));
}

// Requests are taken when the panel is shown and while it shows, and always cleared.
TEST(ConfigPanel, TakesAndClearsRouterRequests)
{
    SettingsRouter router;
    SettingsEnvironment environment;
    environment.router = &router;
    const QList<SettingsPage> offered{SettingsPage::appearance, SettingsPage::speedPresets, SettingsPage::about};

    // Stored while no panel shows (closed window, or start-up not finished):
    // the panel opens on that page.
    router.setRequestedPage(SettingsPage::about);
    ConfigPanel panel(environment, labelPages(offered));
    EXPECT_EQ(router.requestedPage(), SettingsPage::about);
    panel.show();
    EXPECT_EQ(panel.selection(), SettingsPage::about);
    EXPECT_EQ(shownPage(panel), QStringLiteral("about"));
    EXPECT_EQ(panel.detailTitle(), L10n::text(L10nKeys::Settings::pageAbout));
    EXPECT_FALSE(router.requestedPage().has_value());

    struct Case {
        SettingsPage requested;
        SettingsPage shown;
    };
    const Case cases[] = {
        {SettingsPage::speedPresets, SettingsPage::speedPresets},
        // The same page again still takes effect and is cleared.
        {SettingsPage::speedPresets, SettingsPage::speedPresets},
        {SettingsPage::appearance, SettingsPage::appearance},
        // A page this build does not offer leaves the selection.
        {SettingsPage::myPresets, SettingsPage::appearance},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.requested).toStdString());
        router.setRequestedPage(c.requested);
        EXPECT_EQ(panel.selection(), c.shown);
        EXPECT_EQ(shownPage(panel), rawValue(c.shown));
        EXPECT_FALSE(router.requestedPage().has_value());
    }

    // Hidden (window closed): the request waits for the next showing.
    panel.hide();
    router.setRequestedPage(SettingsPage::about);
    EXPECT_EQ(panel.selection(), SettingsPage::appearance);
    panel.show();
    EXPECT_EQ(panel.selection(), SettingsPage::about);
    EXPECT_FALSE(router.requestedPage().has_value());
}

// A window narrower than narrowWidth (half a laptop screen) shows the
// sidebar as its icons, and the list again once it is wide enough; a choice
// the user made in between stands.
TEST(ConfigPanel, ANarrowWindowFoldsTheSidebarToItsIcons)
{
    const bool reduce = MotionSupport::reduceMotion();
    MotionSupport::setReduceMotion(true);
    SettingsEnvironment environment;
    ConfigPanel panel(environment, labelPages({SettingsPage::appearance, SettingsPage::shortcuts}));
    panel.resize(900, 600);
    panel.show();
    ASSERT_TRUE(panel.isSidebarVisible());
    const struct {
        int width;
        bool clickToggle;
        bool listShown;
    } steps[] = {
        {664, false, false},               // folded for the width
        {ConfigPanel::narrowWidth, false, true}, // unfolded again
        {ConfigPanel::narrowWidth - 1, false, false},
        {ConfigPanel::narrowWidth - 1, true, true}, // the user unfolds it while narrow
        {900, false, true},
        {600, false, false},
        {600, true, true},
        {600, true, false}, // and folds it again: it stays folded when the window widens
        {900, false, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(std::to_string(step.width) + (step.clickToggle ? " and a click" : ""));
        panel.resize(step.width, 600);
        if (step.clickToggle)
            panel.sidebarToggleButton()->click();
        EXPECT_EQ(panel.isSidebarVisible(), step.listShown);
        EXPECT_EQ(panel.sidebarContainer()->width(),
                  step.listShown ? ConfigPanel::expandedSidebarWidth : ConfigPanel::collapsedSidebarWidth);
        EXPECT_EQ(panel.collapsedSidebar()->isVisible(), !step.listShown);
    }
    MotionSupport::setReduceMotion(reduce);
}

// Collapsing swaps the list for the icon strip and keeps the selected page.
TEST(ConfigPanel, CollapsingKeepsTheSelection)
{
    const bool reduce = MotionSupport::reduceMotion();
    MotionSupport::setReduceMotion(true);
    SettingsEnvironment environment;
    ConfigPanel panel(environment, labelPages({SettingsPage::appearance, SettingsPage::shortcuts}));
    panel.resize(900, 600); // wide enough for the whole sidebar
    panel.show();
    panel.setSelection(SettingsPage::shortcuts);

    panel.sidebarToggleButton()->click();
    EXPECT_FALSE(panel.isSidebarVisible());
    EXPECT_EQ(panel.sidebarContainer()->width(), ConfigPanel::collapsedSidebarWidth);
    EXPECT_TRUE(panel.collapsedSidebar()->isVisible());
    EXPECT_FALSE(panel.sidebarList()->isVisible());
    EXPECT_FALSE(panel.collapseLabel()->isVisible());
    EXPECT_EQ(panel.sidebarToggleButton()->toolTip(), L10n::text(L10nKeys::Settings::sidebarExpand));
    EXPECT_TRUE(panel.iconButton(SettingsPage::shortcuts)->isSelected());
    EXPECT_FALSE(panel.iconButton(SettingsPage::appearance)->isSelected());

    panel.iconButton(SettingsPage::appearance)->click();
    EXPECT_EQ(panel.selection(), SettingsPage::appearance);
    EXPECT_EQ(shownPage(panel), QStringLiteral("appearance"));

    panel.sidebarToggleButton()->click();
    EXPECT_EQ(panel.sidebarContainer()->width(), ConfigPanel::expandedSidebarWidth);
    EXPECT_TRUE(panel.sidebarList()->isVisible());
    EXPECT_EQ(panel.sidebarList()->currentItem()->text(), L10n::text(L10nKeys::Settings::pageAppearance));
    EXPECT_EQ(panel.sidebarToggleButton()->toolTip(), L10n::text(L10nKeys::Settings::sidebarCollapse));

    // Choosing a row in the list selects its page.
    for (int i = 0; i < panel.sidebarList()->count(); ++i) {
        if (panel.sidebarList()->item(i)->text() == L10n::text(L10nKeys::Settings::pageShortcuts))
            panel.sidebarList()->setCurrentRow(i);
    }
    EXPECT_EQ(panel.selection(), SettingsPage::shortcuts);
    MotionSupport::setReduceMotion(reduce);
}
