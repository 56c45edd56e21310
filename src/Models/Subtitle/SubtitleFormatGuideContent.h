#pragma once

#include "Localization/L10nKeys/L10nKey.h"

#include <QString>
#include <QStringList>

#include <array>

// What the subtitle format guide shows of our JSON subtitle document: the
// main fields with whether each is required, and a small example document
// that the user can copy and fill in. Only the example's language, source
// name and cue text follow the interface language; everything else is fixed
// so that the copied example always reads back through the importer.
namespace SubtitleFormatGuideContent {

struct Field {
    const char *literal;      // shown unchanged in every language
    bool required;
    const L10nKey *note;      // the note's interface text
};

// The rows of the field table, in display order.
const std::array<Field, 7> &fields();

// A text as one JSON string value: quoted, with quote, backslash, control
// characters and the slash escaped and everything else left as it is. The
// empty JSON string when the text cannot be encoded.
QString jsonLiteral(const QString &text);

// The example document, 29 lines joined by line feeds without a final one.
// `language` goes between quotes unchanged (the packs hold a plain tag);
// `sourceName` and `cueText` are escaped through jsonLiteral.
QString exampleJSON(const QString &language, const QString &sourceName, const QString &cueText);

} // namespace SubtitleFormatGuideContent
