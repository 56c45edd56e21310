// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Root (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Root {
extern const L10nKey loadProjectFailedTitle;
extern const L10nKey loadProjectFailedMessage;
extern const L10nKey revealInFinder;
extern const L10nKey saveFailed;
extern const L10nKey retry;
extern const L10nKey openDirectory;
extern const L10nKey dismiss;
extern const L10nKey backHome;
extern const L10nKey revealCurrentVideo;
extern const L10nKey swapListsActiveSubtitle;
extern const L10nKey swapListsActiveSegment;
extern const L10nKey swapListsLabel;
extern const L10nKey cutPointCount;
extern const L10nKey batchHelp;
extern const L10nKey batchLabel;
extern const L10nKey settingsHelp;
extern const L10nKey settingsLabel;
extern const L10nKey loadingVideoInfo;
extern const L10nKey videoSwitcherSameFolder;
extern const L10nKey videoSwitcherHistory;
extern const L10nKey noOtherVideos;
extern const L10nKey noHistory;
extern const L10nKey videoSwitcherHelp;
extern const L10nKey videoSwitcherLabel;
extern const L10nKey appearanceHelp;
extern const L10nKey appearanceLabel;
extern const L10nKey speedBadge;
extern const L10nKey speedEdit;
extern const L10nKey speedHelp;
extern const L10nKey proxyGenerating;
extern const L10nKey proxyGeneratingHelp;
extern const L10nKey proxySourceProxy;
extern const L10nKey proxySourceOriginal;
extern const L10nKey proxyUsingProxyHelp;
extern const L10nKey proxyUsingOriginalHelp;
extern const L10nKey proxyExportingHelp;
extern const L10nKey proxyGenerateHelp;
extern const L10nKey proxyGenerateLabel;
extern const L10nKey batchBusy;
extern const L10nKey waveformLoading;
extern const L10nKey panelSubtitle;
extern const L10nKey panelSubtitleList;
extern const L10nKey panelPoi;
extern const L10nKey panelSegmentList;
extern const L10nKey subtitleCount;
// The save banner for subtitles, settings or presets that could not be written; the reason.
extern const L10nKey saveFailedSubtitles;
extern const L10nKey saveFailedSettings;
extern const L10nKey saveFailedPresets;
} // namespace L10nKeys::Root
