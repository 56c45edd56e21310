// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group ImportWarning (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::ImportWarning {
extern const L10nKey missingSchema;
extern const L10nKey missingVideo;
extern const L10nKey srtTimeUnparsable;
extern const L10nKey srtLinesSkipped;
extern const L10nKey vttTimeUnparsable;
extern const L10nKey vttTimesUnparsable;
} // namespace L10nKeys::ImportWarning
