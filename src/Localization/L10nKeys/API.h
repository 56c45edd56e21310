// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group API (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::API {
extern const L10nKey sectionTitle;
extern const L10nKey fieldKey;
extern const L10nKey fieldKeyPlaceholder;
extern const L10nKey statusMissing;
extern const L10nKey footer;
} // namespace L10nKeys::API
