// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group StorageError (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::StorageError {
extern const L10nKey incompleteConfiguration;
extern const L10nKey unauthorized;
extern const L10nKey bucketNotFound;
extern const L10nKey network;
extern const L10nKey presignFailed;
extern const L10nKey requestFailed;
extern const L10nKey invalidEndpoint;
extern const L10nKey fileReadFailed;
extern const L10nKey detailSuffix;
} // namespace L10nKeys::StorageError
