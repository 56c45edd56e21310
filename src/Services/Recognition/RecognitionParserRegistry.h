#pragma once

#include "Services/Recognition/RecognitionRawParser.h"

// The fixed table of provider parsers. A new provider or answer format is
// added by writing a parser and listing it here.
namespace RecognitionParserRegistry {

// The first parser whose provider equals `provider` and which supports
// `schema` (whole texts, case-sensitive), or nullptr.
const RecognitionRawParser *parser(const QString &provider, const QString &schema);
const RecognitionRawParser *parser(const RecognitionRawEnvelope &envelope);

} // namespace RecognitionParserRegistry
