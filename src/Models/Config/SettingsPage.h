#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/RawValueEnum.h"

#include <QList>
#include <QString>

// The pages of the settings window in sidebar order. A page is stored and
// requested by its raw value; only these eleven texts, spelled exactly, name a page.
enum class SettingsPage {
    appearance,
    language,
    shortcuts,
    speedPresets,
    myPresets,
    presets,
    exportArchive,
    recognition,
    help,
    feedback,
    about,
};

template <>
struct RawValueTable<SettingsPage> {
    static constexpr std::string_view typeName = "SettingsPage";
    static constexpr std::array entries = {
        std::pair{SettingsPage::appearance, std::string_view("appearance")},
        std::pair{SettingsPage::language, std::string_view("language")},
        std::pair{SettingsPage::shortcuts, std::string_view("shortcuts")},
        std::pair{SettingsPage::speedPresets, std::string_view("speedPresets")},
        std::pair{SettingsPage::myPresets, std::string_view("myPresets")},
        std::pair{SettingsPage::presets, std::string_view("presets")},
        std::pair{SettingsPage::exportArchive, std::string_view("exportArchive")},
        std::pair{SettingsPage::recognition, std::string_view("recognition")},
        std::pair{SettingsPage::help, std::string_view("help")},
        std::pair{SettingsPage::feedback, std::string_view("feedback")},
        std::pair{SettingsPage::about, std::string_view("about")},
    };
};

inline size_t qHash(SettingsPage page, size_t seed = 0) noexcept
{
    return qHash(int(page), seed);
}

namespace SettingsPages {

// A titled run of the sidebar.
struct Group {
    const L10nKey *titleKey;
    QList<SettingsPage> pages;
};

// Every page in sidebar order.
QList<SettingsPage> all();
// The five sidebar groups in order: general, playback, export, subtitle, help.
const QList<Group> &groups();
// "settings.page.<raw value>".
const L10nKey &titleKey(SettingsPage page);
// The page's symbol name (AppIcons).
QString systemImage(SettingsPage page);

} // namespace SettingsPages
