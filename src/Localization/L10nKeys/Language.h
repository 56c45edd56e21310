// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Language (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Language {
extern const L10nKey sectionTitle;
extern const L10nKey pickerLabel;
extern const L10nKey system;
extern const L10nKey systemDetail;
extern const L10nKey activeDetail;
extern const L10nKey packsTitle;
extern const L10nKey packsImport;
extern const L10nKey packsReveal;
extern const L10nKey packsBuiltin;
extern const L10nKey packsImported;
extern const L10nKey packsDelete;
extern const L10nKey packsDeleteConfirmTitle;
extern const L10nKey packsDeleteConfirmMessage;
extern const L10nKey packsCompleteness;
extern const L10nKey packsVersion;
extern const L10nKey packsAuthor;
extern const L10nKey packsFooter;
extern const L10nKey importErrorTitle;
extern const L10nKey deleteErrorTitle;
extern const L10nKey issuesTitle;
} // namespace L10nKeys::Language
