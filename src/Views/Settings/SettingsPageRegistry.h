#pragma once

#include "Models/Config/SettingsPage.h"
#include "Views/Shared/SettingsEnvironment.h"

#include <QList>

#include <functional>

class QWidget;

// The settings pages the application has, each with the function that makes
// its view. The panel shows exactly these, in sidebar order; a page that is
// not registered is left out of the sidebar and the icon strip. Adding a page
// is one entry in SettingsPageRegistry::pages().
struct SettingsPageEntry {
    SettingsPage page;
    std::function<QWidget *(const SettingsEnvironment &environment)> make;
};

namespace SettingsPageRegistry {

// The application's pages (order does not matter; the panel sorts them).
QList<SettingsPageEntry> pages();

} // namespace SettingsPageRegistry
