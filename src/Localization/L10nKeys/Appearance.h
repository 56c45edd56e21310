// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Appearance (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Appearance {
extern const L10nKey sectionTitle;
extern const L10nKey modeLabel;
extern const L10nKey modeSystem;
extern const L10nKey modeLight;
extern const L10nKey modeDark;
extern const L10nKey modeSystemDetail;
extern const L10nKey modeLightDetail;
extern const L10nKey modeDarkDetail;
} // namespace L10nKeys::Appearance
