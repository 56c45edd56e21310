// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group ImportIssue (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::ImportIssue {
extern const L10nKey videoMismatch;
extern const L10nKey durationMismatch;
extern const L10nKey emptyCues;
extern const L10nKey cuePosition;
extern const L10nKey negativeTime;
extern const L10nKey endBeforeStart;
extern const L10nKey emptyText;
extern const L10nKey overflow;
extern const L10nKey unsorted;
extern const L10nKey repairedIDs;
extern const L10nKey noRange;
extern const L10nKey missingSpeaker;
extern const L10nKey missingEmotion;
extern const L10nKey missingGender;
extern const L10nKey missingVolume;
extern const L10nKey missingConfidence;
} // namespace L10nKeys::ImportIssue
