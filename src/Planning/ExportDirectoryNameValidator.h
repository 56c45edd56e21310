#pragma once

#include "Localization/L10nKeys/L10nKey.h"

#include <QString>

#include <optional>

// The one validator and comparison rule of user-typed folder names (group and
// spec folders, preset folder names). A name that passes is a single, plain
// path component on every platform the projects travel to.
namespace ExportDirectoryNameValidator {

// The first problem found, in this order of checks.
enum class Issue {
    whitespace,  // leading or trailing white space or line breaks
    illegal,     // a control character or one of < > : " / \ | ? *
    reserved,    // a reserved device name (CON, aux.txt, com7.tar.gz …)
    dotName,     // "." or ".."
    leadingDot,
    trailingDot,
    tooLong,     // over 100 user-perceived characters or 255 UTF-8 bytes
};

// The message key callers show for an issue.
const L10nKey &messageKey(Issue issue);
// The message key of a name whose comparison key clashes with another's.
const L10nKey &duplicateMessageKey();

// None for a valid name, and for an empty or blank one (no configured name).
std::optional<Issue> issue(const QString &name);

// Trimmed of white space and line breaks; none when nothing is left.
std::optional<QString> normalizedInput(const QString &name);

// The form two names are compared in for clashes: normalised, NFC, case-folded.
QString comparisonKey(const QString &name);

// CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9, judged by the part before the first
// dot with plain spaces trimmed, in any case.
bool isReservedDeviceName(const QString &name);

} // namespace ExportDirectoryNameValidator
