// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Segment (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Segment {
extern const L10nKey positionPrevious;
extern const L10nKey positionCurrent;
extern const L10nKey positionNext;
extern const L10nKey namePlaceholder;
extern const L10nKey renameHelp;
extern const L10nKey defaultPrefix;
extern const L10nKey rename;
extern const L10nKey exportDefaultMaster;
extern const L10nKey exportMaster;
extern const L10nKey exportCustom;
extern const L10nKey exportCustomMenu;
extern const L10nKey exportAudio;
extern const L10nKey exportProxy;
extern const L10nKey exportPresetShare720;
extern const L10nKey exportPresetSocial1080;
extern const L10nKey exportPresetWeb1080;
extern const L10nKey exportPresetUHD2160;
extern const L10nKey exportHelpDefault;
extern const L10nKey exportHelp;
extern const L10nKey exportLostPreset;
extern const L10nKey exportUnknownPreset;
extern const L10nKey exportUnknownPresetWithName;
extern const L10nKey templateManager;
extern const L10nKey discard;
extern const L10nKey discarded;
extern const L10nKey discardHelp;
extern const L10nKey undiscardHelp;
extern const L10nKey undiscard;
extern const L10nKey discardLabel;
extern const L10nKey groupUngrouped;
extern const L10nKey groupPickerTitle;
extern const L10nKey groupPickerHelp;
extern const L10nKey groupHelp;
extern const L10nKey groupContextSet;
} // namespace L10nKeys::Segment
