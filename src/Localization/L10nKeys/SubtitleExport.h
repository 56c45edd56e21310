// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group SubtitleExport (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::SubtitleExport {
extern const L10nKey title;
extern const L10nKey subtitle;
extern const L10nKey srt;
extern const L10nKey vtt;
extern const L10nKey json;
extern const L10nKey savePanelMessage;
extern const L10nKey exported;
extern const L10nKey failed;
} // namespace L10nKeys::SubtitleExport
