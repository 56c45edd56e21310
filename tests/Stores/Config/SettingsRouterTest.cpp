/*
 * Checks two independent pieces of settings navigation: the static page table and the router that
 * holds a requested page. The table test walks a hand-written list of expected rows beside the
 * list the code returns, then joins the groups' pages and compares the result with that same list.
 * The router test drives one object through a fixed sequence of requests while a signal spy keeps
 * a running count, so each expected count depends on the calls before it.
 */
#include "Stores/Config/SettingsRouter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

// The eleven pages in sidebar order with their stored names, titles and
// symbols, and the groups that run over them.
TEST(SettingsPage, TableOfPagesAndGroups)
{
    struct Row {
        SettingsPage page;
        const char *raw;
        const char *title;
        const char *symbol;
    };
    // Row order matters, because rows are compared with the returned pages by index.
    const Row rows[] = {
        {SettingsPage::appearance, "appearance", "settings.page.appearance", "circle.lefthalf.filled"},
        {SettingsPage::language, "language", "settings.page.language", "globe"},
        {SettingsPage::shortcuts, "shortcuts", "settings.page.shortcuts", "keyboard"},
        {SettingsPage::speedPresets, "speedPresets", "settings.page.speedPresets", "speedometer"},
        {SettingsPage::myPresets, "myPresets", "settings.page.myPresets", "rectangle.stack"},
        {SettingsPage::presets, "presets", "settings.page.presets", "slider.horizontal.3"},
        {SettingsPage::exportArchive, "exportArchive", "settings.page.exportArchive", "archivebox"},
        {SettingsPage::recognition, "recognition", "settings.page.recognition", "waveform.badge.mic"},
        {SettingsPage::help, "help", "settings.page.help", "book"},
        {SettingsPage::feedback, "feedback", "settings.page.feedback", "bubble.left"},
        {SettingsPage::about, "about", "settings.page.about", "info.circle"},
    };
    const QList<SettingsPage> all = SettingsPages::all();
    // Stops the test on a size mismatch, since the loop below indexes both lists up to 10.
    ASSERT_EQ(all.size(), 11);
    for (int i = 0; i < 11; ++i) {
        const Row &row = rows[i];
        // Adds the stored name to any failure in this pass; the EXPECT checks let the remaining
        // rows still run.
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(all[i], row.page);
        EXPECT_EQ(rawValue(row.page), QString::fromLatin1(row.raw));
        // Together with the line above, this proves the stored name converts both ways.
        EXPECT_EQ(fromRawValue<SettingsPage>(QString::fromLatin1(row.raw)), row.page);
        EXPECT_EQ(SettingsPages::titleKey(row.page).rawValue(), QString::fromLatin1(row.title));
        EXPECT_EQ(SettingsPages::systemImage(row.page), QString::fromLatin1(row.symbol));
    }
    // Raw values are matched exactly.
    for (const char *text : {"Appearance", "appearance ", "", "speedpresets", "settings"})
        EXPECT_FALSE(fromRawValue<SettingsPage>(QString::fromLatin1(text)).has_value()) << text;

    const QList<SettingsPages::Group> &groups = SettingsPages::groups();
    // Must be fatal, because groups[2] is read below.
    ASSERT_EQ(groups.size(), 5);
    QStringList titles;
    QList<SettingsPage> flattened;
    for (const SettingsPages::Group &group : groups) {
        titles << group.titleKey->rawValue();
        flattened << group.pages;
    }
    EXPECT_EQ(titles, (QStringList{"settings.nav.general", "settings.nav.playback", "settings.nav.export",
                                   "settings.nav.subtitle", "settings.nav.help"}));
    // Equality with the full list means no page is missing, repeated or out of order across the
    // groups.
    EXPECT_EQ(flattened, all);
    // The flattened list can't show where one group ends and the next begins, so this pins both
    // borders of the export group.
    EXPECT_EQ(groups[2].pages, (QList<SettingsPage>{SettingsPage::myPresets, SettingsPage::presets,
                                                    SettingsPage::exportArchive}));
}

// A request is stored until taken; storing the value already held tells nobody.
TEST(SettingsRouter, NotifiesOnlyRealChanges)
{
    SettingsRouter router;
    // The spy has to exist before the first setter call, as it counts only signals emitted after
    // it connects.
    QSignalSpy changed(&router, &SettingsRouter::requestedPageChanged);
    EXPECT_FALSE(router.requestedPage().has_value());

    // The router starts empty, so storing empty again is no change and the count stays 0.
    router.setRequestedPage(std::nullopt);
    EXPECT_EQ(changed.count(), 0);
    router.setRequestedPage(SettingsPage::speedPresets);
    router.setRequestedPage(SettingsPage::speedPresets);
    // Two identical calls give one signal: the first goes from empty to a page, the second changes
    // nothing.
    EXPECT_EQ(changed.count(), 1);
    // A newer request replaces one not yet taken.
    router.setRequestedPage(SettingsPage::recognition);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(router.requestedPage(), SettingsPage::recognition);
    router.setRequestedPage(std::nullopt);
    // Clearing a held request is a change too, taking the count from 2 to 3.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(router.requestedPage().has_value());
}
