// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Speed (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Speed {
extern const L10nKey intro;
extern const L10nKey current;
extern const L10nKey presetHeader;
extern const L10nKey presetNamePlaceholder;
extern const L10nKey adjustFastForward;
extern const L10nKey adjustRewind;
extern const L10nKey adjustWheel;
extern const L10nKey resetButton;
extern const L10nKey resetFooter;
extern const L10nKey resetConfirmTitle;
extern const L10nKey resetConfirmMessage;
extern const L10nKey defaultFrameByFrame;
extern const L10nKey defaultFine;
extern const L10nKey defaultStandard;
extern const L10nKey defaultRough;
extern const L10nKey defaultBrowse;
extern const L10nKey defaultFallback;
} // namespace L10nKeys::Speed
