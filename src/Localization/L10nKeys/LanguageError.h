// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group LanguageError (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::LanguageError {
extern const L10nKey unreadable;
extern const L10nKey invalidJSON;
extern const L10nKey unsupportedSchema;
extern const L10nKey invalidID;
extern const L10nKey reservedID;
extern const L10nKey missingName;
extern const L10nKey emptyStrings;
extern const L10nKey invalidKey;
extern const L10nKey invalidValue;
extern const L10nKey invalidBaseLanguage;
extern const L10nKey invalidFileName;
extern const L10nKey duplicateID;
extern const L10nKey tooLarge;
extern const L10nKey deleteBuiltIn;
extern const L10nKey deleteFailed;
extern const L10nKey writeFailed;
} // namespace L10nKeys::LanguageError
