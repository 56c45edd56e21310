/*
 * Supplies what a settings sidebar needs: the pages, their grouping under headings, and a title
 * key and symbol name for each page. The groups are written out by hand, separately from the
 * enumeration, so a new page needs a place in a group and a case in both switches.
 */
#include "Models/Config/SettingsPage.h"

#include "Localization/L10nKeys/Settings.h"

namespace SettingsPages {

QList<SettingsPage> all()
{
    return allCases<SettingsPage>();
}

const QList<Group> &groups()
{
    namespace K = L10nKeys::Settings;
    using P = SettingsPage;
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Each group stores the address of its title key, not a copy, so those keys must live as long
    // as this list.
    static const QList<Group> list{
        {&K::navGeneral, {P::appearance, P::language}},
        {&K::navPlayback, {P::shortcuts, P::speedPresets}},
        {&K::navExport, {P::myPresets, P::presets, P::exportArchive}},
        {&K::navSubtitle, {P::recognition}},
        {&K::navHelp, {P::help, P::feedback, P::about}},
    };
    return list;
}

const L10nKey &titleKey(SettingsPage page)
{
    namespace K = L10nKeys::Settings;
    switch (page) {
    case SettingsPage::appearance: return K::pageAppearance;
    case SettingsPage::language: return K::pageLanguage;
    case SettingsPage::shortcuts: return K::pageShortcuts;
    case SettingsPage::speedPresets: return K::pageSpeedPresets;
    case SettingsPage::myPresets: return K::pageMyPresets;
    case SettingsPage::presets: return K::pagePresets;
    case SettingsPage::exportArchive: return K::pageExportArchive;
    case SettingsPage::recognition: return K::pageRecognition;
    case SettingsPage::help: return K::pageHelp;
    case SettingsPage::feedback: return K::pageFeedback;
    case SettingsPage::about: return K::pageAbout;
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return K::pageAppearance;
}

QString systemImage(SettingsPage page)
{
    switch (page) {
    case SettingsPage::appearance: return QStringLiteral("circle.lefthalf.filled");
    case SettingsPage::language: return QStringLiteral("globe");
    case SettingsPage::shortcuts: return QStringLiteral("keyboard");
    case SettingsPage::speedPresets: return QStringLiteral("speedometer");
    case SettingsPage::myPresets: return QStringLiteral("rectangle.stack");
    case SettingsPage::presets: return QStringLiteral("slider.horizontal.3");
    case SettingsPage::exportArchive: return QStringLiteral("archivebox");
    case SettingsPage::recognition: return QStringLiteral("waveform.badge.mic");
    case SettingsPage::help: return QStringLiteral("book");
    case SettingsPage::feedback: return QStringLiteral("bubble.left");
    case SettingsPage::about: return QStringLiteral("info.circle");
    }
    // A value outside the enumeration gets an empty name here, while titleKey falls back to the
    // appearance title.
    return {};
}

} // namespace SettingsPages
