// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Menu (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Menu {
extern const L10nKey settings;
extern const L10nKey openVideo;
extern const L10nKey undo;
extern const L10nKey redo;
extern const L10nKey subtitle;
extern const L10nKey showWaveform;
extern const L10nKey hideWaveform;
extern const L10nKey tutorial;
extern const L10nKey shortcuts;
extern const L10nKey checkUpdates;
} // namespace L10nKeys::Menu
