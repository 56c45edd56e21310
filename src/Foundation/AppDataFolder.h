#pragma once

#include <QString>

// The application's own folder for its data: "Kadrel" in the user's data
// folder (XDG_DATA_HOME, else ~/.local/share), where the settings, the user's
// language packs and the record of outputs being written live.
namespace AppDataFolder {

QString path();

} // namespace AppDataFolder
