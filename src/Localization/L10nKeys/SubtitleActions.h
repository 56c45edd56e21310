// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group SubtitleActions (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::SubtitleActions {
extern const L10nKey redoConfirmTitle;
extern const L10nKey redoConfirmContinue;
extern const L10nKey redoConfirmMessage;
extern const L10nKey importFile;
extern const L10nKey manual;
extern const L10nKey export_;
extern const L10nKey exportFile;
extern const L10nKey exportHelp;
extern const L10nKey moreHelp;
extern const L10nKey info;
extern const L10nKey recognize;
extern const L10nKey recognizeHelp;
extern const L10nKey reload;
extern const L10nKey reloadHelp;
extern const L10nKey rerecognize;
extern const L10nKey rerecognizeHelp;
extern const L10nKey copyTextOnly;
extern const L10nKey copyWithSpeaker;
extern const L10nKey copyDoneText;
extern const L10nKey copyDoneSpeaker;
extern const L10nKey log;
extern const L10nKey logHelp;
extern const L10nKey onlyCurrentSegment;
extern const L10nKey onlyCurrentSegmentHelp;
extern const L10nKey visibilityShow;
extern const L10nKey visibilityHide;
extern const L10nKey visibilityHelp;
extern const L10nKey style;
} // namespace L10nKeys::SubtitleActions
