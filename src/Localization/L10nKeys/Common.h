// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Common (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Common {
extern const L10nKey cancel;
extern const L10nKey more;
extern const L10nKey ok;
extern const L10nKey save;
extern const L10nKey resetDefault;
extern const L10nKey seconds;
extern const L10nKey frames;
} // namespace L10nKeys::Common
