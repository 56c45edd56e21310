// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Guidance (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Guidance {
extern const L10nKey title;
extern const L10nKey intro;
extern const L10nKey review;
extern const L10nKey reviewHelp;
extern const L10nKey reset;
extern const L10nKey resetHelp;
extern const L10nKey openTutorial;
extern const L10nKey tutorialSummary;
extern const L10nKey versionReset;
extern const L10nKey guideTimeline;
extern const L10nKey guideWaveform;
extern const L10nKey guideQuickCut;
} // namespace L10nKeys::Guidance
