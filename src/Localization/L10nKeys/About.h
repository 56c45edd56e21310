// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group About (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::About {
extern const L10nKey version;
extern const L10nKey build;
extern const L10nKey website;
extern const L10nKey github;
extern const L10nKey checkNow;
extern const L10nKey lastChecked;
} // namespace L10nKeys::About
