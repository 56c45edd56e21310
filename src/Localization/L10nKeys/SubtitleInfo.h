// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group SubtitleInfo (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::SubtitleInfo {
extern const L10nKey source;
extern const L10nKey createdAt;
extern const L10nKey language;
extern const L10nKey cueCount;
extern const L10nKey capabilities;
extern const L10nKey timing;
extern const L10nKey speaker;
extern const L10nKey emotion;
extern const L10nKey gender;
extern const L10nKey volume;
extern const L10nKey confidence;
extern const L10nKey supported;
extern const L10nKey unsupported;
extern const L10nKey sourceBuiltIn;
extern const L10nKey sourceFile;
extern const L10nKey sourceManual;
extern const L10nKey timingWord;
extern const L10nKey timingCue;
extern const L10nKey timingNone;
} // namespace L10nKeys::SubtitleInfo
