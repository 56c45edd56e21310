// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group ExportArchive (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::ExportArchive {
extern const L10nKey groupsTitle;
extern const L10nKey groupsFooter;
extern const L10nKey folderNamePlaceholder;
extern const L10nKey resetGroup;
extern const L10nKey colorHelp;
extern const L10nKey specsTitle;
extern const L10nKey specsFooter;
extern const L10nKey resetSpec;
extern const L10nKey defaultMaster;
extern const L10nKey defaultAudio;
extern const L10nKey defaultResolution;
extern const L10nKey defaultPreset;
extern const L10nKey errorWhitespace;
extern const L10nKey errorIllegal;
extern const L10nKey errorReserved;
extern const L10nKey errorDotName;
extern const L10nKey errorLeadingDot;
extern const L10nKey errorTrailingDot;
extern const L10nKey errorTooLong;
extern const L10nKey errorDuplicate;
} // namespace L10nKeys::ExportArchive
