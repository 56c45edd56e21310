// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Preflight (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Preflight {
extern const L10nKey title;
extern const L10nKey subtitle;
extern const L10nKey warning;
extern const L10nKey blocking;
extern const L10nKey auto_;
extern const L10nKey adjusted;
extern const L10nKey adjustedCount;
extern const L10nKey continueAction;
extern const L10nKey blockedMessage;
extern const L10nKey recheckNote;
extern const L10nKey proresMp4;
extern const L10nKey proresMp4Fix;
extern const L10nKey upscale;
extern const L10nKey upscaleFix;
extern const L10nKey fps;
extern const L10nKey fpsFix;
extern const L10nKey hardwareFallback;
extern const L10nKey hardwareFallbackFix;
extern const L10nKey hardwareBlocked;
extern const L10nKey hardwareBlockedFix;
extern const L10nKey audioAuto;
extern const L10nKey audioAutoFix;
extern const L10nKey estimateWithValue;
extern const L10nKey estimateFix;
extern const L10nKey tenBitMaster;
extern const L10nKey tenBitMasterFix;
extern const L10nKey bitDepthDowngrade;
extern const L10nKey bitDepthDowngradeFix;
extern const L10nKey chroma444;
extern const L10nKey chroma444Fix;
extern const L10nKey pixelFormatUnknown;
extern const L10nKey pixelFormatUnknownFix;
extern const L10nKey legacySettings;
extern const L10nKey legacySettingsFix;
extern const L10nKey snapshotBlocked;
extern const L10nKey snapshotBlockedFix;
extern const L10nKey snapshotFallback;
extern const L10nKey snapshotFallbackFix;
extern const L10nKey lostPreset;
extern const L10nKey lostPresetFix;
// Tracks of the source the output's container cannot hold (segment name, the tracks, the container).
extern const L10nKey tracksLeftOut;
extern const L10nKey tracksLeftOutFix;
// Tracks converted to fit the output's container (segment name, the tracks, the codec they become, the container).
extern const L10nKey tracksConverted;
// A track of the source named in a finding, by its number among the tracks of its kind.
extern const L10nKey trackVideo;
extern const L10nKey trackAudio;
extern const L10nKey trackSubtitle;
extern const L10nKey trackData;
extern const L10nKey trackAttachment;
// A segment whose output name would pass a file system's limit: its name and the limit in bytes.
extern const L10nKey nameShortened;
extern const L10nKey nameShortenedFix;
// A copy whose picture track neither MP4 nor MOV holds (segment name, the track).
extern const L10nKey copyUnwritable;
extern const L10nKey copyUnwritableFix;
} // namespace L10nKeys::Preflight
