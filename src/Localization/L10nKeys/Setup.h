// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Setup (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Setup {
extern const L10nKey title;
extern const L10nKey message;
extern const L10nKey missing;
extern const L10nKey install;
extern const L10nKey copy;
extern const L10nKey searched;
extern const L10nKey recheck;
extern const L10nKey chooseDirectory;
extern const L10nKey quit;
extern const L10nKey panelPrompt;
extern const L10nKey panelMessage;
extern const L10nKey homebrewMissing;
extern const L10nKey homebrewOpen;
extern const L10nKey versionTitle;
extern const L10nKey versionMessage;
extern const L10nKey copyUpgradeCommand;
} // namespace L10nKeys::Setup
