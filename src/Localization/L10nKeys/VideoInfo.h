// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group VideoInfo (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::VideoInfo {
extern const L10nKey help;
extern const L10nKey label;
extern const L10nKey title;
extern const L10nKey resolution;
extern const L10nKey duration;
extern const L10nKey frameRate;
extern const L10nKey format;
extern const L10nKey size;
extern const L10nKey colorSpace;
extern const L10nKey bitDepth;
extern const L10nKey loading;
extern const L10nKey unspecified;
extern const L10nKey unknown;
} // namespace L10nKeys::VideoInfo
