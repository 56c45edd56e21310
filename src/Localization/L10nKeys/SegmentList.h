// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group SegmentList (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::SegmentList {
extern const L10nKey emptyTitle;
extern const L10nKey emptyMessage;
extern const L10nKey emptyAction;
extern const L10nKey deleteConfirmTitle;
extern const L10nKey deleteForwardHelp;
extern const L10nKey deleteBackwardHelp;
extern const L10nKey deleteButton;
extern const L10nKey jumpStartHelp;
extern const L10nKey jumpEndHelp;
extern const L10nKey exportHelp;
extern const L10nKey exportHelpDone;
extern const L10nKey audioHelp;
extern const L10nKey audioHelpDone;
extern const L10nKey exportDefaultMaster;
extern const L10nKey exportCustomWithFormat;
extern const L10nKey exportHelpDefault;
extern const L10nKey errorTitle;
extern const L10nKey needVideo;
extern const L10nKey needCutPoints;
extern const L10nKey noExportableBatch;
extern const L10nKey confirm;
extern const L10nKey mergeForward;
extern const L10nKey mergeBackward;
extern const L10nKey mergeKeepUpper;
extern const L10nKey mergeKeepLower;
extern const L10nKey mergeKeep;
extern const L10nKey mergeAbsorbUpper;
extern const L10nKey mergeAbsorbLower;
extern const L10nKey mergeResult;
extern const L10nKey seamDeleteHint;
extern const L10nKey statsRemainingShort;
extern const L10nKey statsAvailable;
extern const L10nKey statsEmpty;
extern const L10nKey statsTitle;
extern const L10nKey statsRow;
extern const L10nKey statsDiscarded;
extern const L10nKey pauseOnHelp;
extern const L10nKey pauseOffHelp;
extern const L10nKey pauseDisableLabel;
extern const L10nKey pauseEnableLabel;
extern const L10nKey batchExport;
extern const L10nKey batchExportHelp;
extern const L10nKey clearCutPointsMenu;
extern const L10nKey clearCutPointsTitle;
extern const L10nKey clearCutPointsMessage;
extern const L10nKey clearCutPointsConfirm;
extern const L10nKey extractAudioMenu;
extern const L10nKey moreHelp;
extern const L10nKey restoreSegment;
extern const L10nKey contextExport;
extern const L10nKey contextExtractAudio;
extern const L10nKey contextExportSettings;
extern const L10nKey contextJumpStart;
extern const L10nKey contextJumpEnd;
} // namespace L10nKeys::SegmentList
