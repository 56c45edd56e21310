// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group ManualRecognition (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::ManualRecognition {
extern const L10nKey title;
extern const L10nKey subtitle;
extern const L10nKey close;
extern const L10nKey stepExportAudio;
extern const L10nKey stepFillResult;
extern const L10nKey stepImportResult;
extern const L10nKey exportIntro;
extern const L10nKey exportAudio;
extern const L10nKey audioQualityLabel;
extern const L10nKey audioQualitySource;
extern const L10nKey audioQuality32;
extern const L10nKey audioQuality64;
extern const L10nKey audioQualityHint;
extern const L10nKey fillIntro;
extern const L10nKey regenerateTemplate;
extern const L10nKey chooseResult;
extern const L10nKey selectAudioMessage;
extern const L10nKey previous;
extern const L10nKey next;
} // namespace L10nKeys::ManualRecognition
