// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Settings (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Settings {
extern const L10nKey navGeneral;
extern const L10nKey navPlayback;
extern const L10nKey navExport;
extern const L10nKey navSubtitle;
extern const L10nKey navHelp;
extern const L10nKey pageAppearance;
extern const L10nKey pageShortcuts;
extern const L10nKey pageSpeedPresets;
extern const L10nKey pageMyPresets;
extern const L10nKey pagePresets;
extern const L10nKey pageExportArchive;
extern const L10nKey pageRecognition;
extern const L10nKey pageLanguage;
extern const L10nKey pageHelp;
extern const L10nKey pageFeedback;
extern const L10nKey pageAbout;
extern const L10nKey sidebarCollapse;
extern const L10nKey sidebarExpand;
extern const L10nKey sidebarCollapseLabel;
} // namespace L10nKeys::Settings
