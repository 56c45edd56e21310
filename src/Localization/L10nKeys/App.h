// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group App (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::App {
extern const L10nKey bootstrapChecking;
extern const L10nKey bootstrapFailureTitle;
extern const L10nKey bootstrapRetry;
extern const L10nKey bootstrapQuit;
extern const L10nKey bootstrapLocateFailure;
extern const L10nKey bootstrapRequireReady;
extern const L10nKey shortcutsWindowTitle;
extern const L10nKey tutorialWindowTitle;
extern const L10nKey volcengineGuideTitle;
extern const L10nKey settingsWindowTitle;
} // namespace L10nKeys::App
