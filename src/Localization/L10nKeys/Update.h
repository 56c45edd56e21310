// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Update (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Update {
extern const L10nKey sheetTitle;
extern const L10nKey sheetLatest;
extern const L10nKey sheetCurrent;
extern const L10nKey sheetPublished;
extern const L10nKey sheetNotes;
extern const L10nKey sheetSystemRequirement;
extern const L10nKey sheetInstallSteps;
extern const L10nKey sheetInstallStepsBody;
extern const L10nKey sheetGatekeeper;
extern const L10nKey sheetCopyChecksum;
extern const L10nKey sheetSkipVersion;
extern const L10nKey sheetDownloads;
extern const L10nKey sheetDownload;
extern const L10nKey sheetDownloadItem;
extern const L10nKey sheetOpenWebsite;
extern const L10nKey sheetCancel;
extern const L10nKey sheetReleasesPage;
extern const L10nKey sheetWebsite;
extern const L10nKey sheetReleaseNotes;
extern const L10nKey sheetSourceGithub;
extern const L10nKey sheetSourceMirror;
extern const L10nKey channelRecommended;
extern const L10nKey channelGithub;
extern const L10nKey channelOSS;
extern const L10nKey channelCDN;
extern const L10nKey channelOther;
extern const L10nKey forceMessage;
extern const L10nKey errorNetwork;
extern const L10nKey errorHTTP;
extern const L10nKey errorInvalidPayload;
extern const L10nKey errorNotConfigured;
extern const L10nKey checking;
extern const L10nKey upToDate;
extern const L10nKey failed;
extern const L10nKey neverChecked;
extern const L10nKey copied;
} // namespace L10nKeys::Update
