// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group FormatGuide (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::FormatGuide {
extern const L10nKey title;
extern const L10nKey intro;
extern const L10nKey showExample;
extern const L10nKey copyGuide;
extern const L10nKey copyExample;
extern const L10nKey headerField;
extern const L10nKey headerRequired;
extern const L10nKey headerNote;
extern const L10nKey requiredYes;
extern const L10nKey requiredNo;
extern const L10nKey noteSchema;
extern const L10nKey noteVideo;
extern const L10nKey noteTiming;
extern const L10nKey noteMs;
extern const L10nKey noteText;
extern const L10nKey noteSpeaker;
extern const L10nKey noteAnnotations;
extern const L10nKey exampleText;
extern const L10nKey exampleLanguage;
extern const L10nKey guideText;
} // namespace L10nKeys::FormatGuide
