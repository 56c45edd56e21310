#pragma once

#include "Localization/L10nEntry.h"

#include <QString>

// The checks every language pack's parts pass, built-in or not; LanguagePack
// applies them to a whole pack as it reads one.
namespace LanguagePackValidator {

// A language code with optional subtags: "en", "pt-BR", "zh-Hans".
bool isValidID(const QString &id);
// The id of a compiled-in pack (LanguagePackCatalog::builtInIDs), ignoring
// letter case: a user pack may not use one.
bool isReservedID(const QString &id);
// Two or more dotted lowerCamel segments: "common.ok".
bool isValidKey(const QString &key);
// Not blank; for plural forms, `other` and every present form not blank.
bool isValid(const L10nEntry &entry);

} // namespace LanguagePackValidator
