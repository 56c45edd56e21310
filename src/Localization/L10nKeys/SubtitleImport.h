// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group SubtitleImport (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::SubtitleImport {
extern const L10nKey title;
extern const L10nKey chooseFileMessage;
extern const L10nKey selectResultMessage;
extern const L10nKey failed;
extern const L10nKey importedCount;
extern const L10nKey noSubtitle;
extern const L10nKey valid;
extern const L10nKey fixErrors;
extern const L10nKey importAction;
extern const L10nKey summary;
extern const L10nKey revealInFinder;
extern const L10nKey replaceTitle;
extern const L10nKey replaceAction;
extern const L10nKey replaceMessage;
extern const L10nKey audioFile;
extern const L10nKey templateFile;
extern const L10nKey capabilityPrefix;
extern const L10nKey capabilityNone;
extern const L10nKey capabilityWord;
extern const L10nKey capabilityCue;
extern const L10nKey capabilitySpeaker;
extern const L10nKey capabilityEmotion;
extern const L10nKey capabilityGender;
extern const L10nKey capabilityVolume;
extern const L10nKey capabilityConfidence;
} // namespace L10nKeys::SubtitleImport
