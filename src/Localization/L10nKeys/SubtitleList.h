// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group SubtitleList (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::SubtitleList {
extern const L10nKey searchPlaceholder;
extern const L10nKey searchClear;
extern const L10nKey emptyTitle;
extern const L10nKey emptyMessage;
extern const L10nKey silentTitle;
extern const L10nKey silentMessage;
extern const L10nKey loadFailedTitle;
extern const L10nKey loadFailedMessage;
extern const L10nKey guideRecognizeDetail;
extern const L10nKey guideImportDetail;
extern const L10nKey guideManualDetail;
extern const L10nKey notRecognizedTitle;
extern const L10nKey notRecognizedMessage;
extern const L10nKey poiAdd;
extern const L10nKey poiRemove;
extern const L10nKey female;
extern const L10nKey male;
extern const L10nKey emotion;
extern const L10nKey emotionAngry;
extern const L10nKey emotionHappy;
extern const L10nKey emotionSad;
extern const L10nKey emotionSurprise;
// Under the list's header: how many cues start at or after the video's end
// and so belong to no segment the list shows (a plural).
extern const L10nKey pastEnd;
} // namespace L10nKeys::SubtitleList
