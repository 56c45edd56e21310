// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Welcome (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Welcome {
extern const L10nKey title;
extern const L10nKey dropHint;
extern const L10nKey supportedFormats;
extern const L10nKey or_;
extern const L10nKey openVideo;
extern const L10nKey historyEmptyTitle;
extern const L10nKey historyEmptyMessage;
extern const L10nKey historyTitle;
extern const L10nKey historyClear;
extern const L10nKey historyRemove;
} // namespace L10nKeys::Welcome
