// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Progress (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Progress {
extern const L10nKey proxyGenerating;
extern const L10nKey segmentTitle;
extern const L10nKey hide;
extern const L10nKey cancelProxy;
extern const L10nKey cancelExport;
extern const L10nKey segmentProgress;
extern const L10nKey overwriteTitle;
extern const L10nKey overwriteMessage;
extern const L10nKey overwriteConfirm;
extern const L10nKey successTitle;
extern const L10nKey failureTitle;
extern const L10nKey receiptTitle;
extern const L10nKey receiptSaved;
extern const L10nKey receiptSummary;
extern const L10nKey receiptDiscarded;
extern const L10nKey receiptEstimated;
// A track an output converted to fit its container (the track, the codec it became).
extern const L10nKey receiptConverted;
extern const L10nKey done;
extern const L10nKey exportDetails;
extern const L10nKey exportType;
extern const L10nKey exportFormat;
extern const L10nKey exportSize;
extern const L10nKey exportFps;
extern const L10nKey exportEncoder;
extern const L10nKey exportEncoderHardware;
extern const L10nKey exportBitrate;
extern const L10nKey exportQuality;
extern const L10nKey exportBitratePriority;
extern const L10nKey exportCrf;
extern const L10nKey exportPreset;
extern const L10nKey exportParams;
extern const L10nKey exportExtraParams;
extern const L10nKey ffmpegTitle;
extern const L10nKey ffmpegFrame;
extern const L10nKey ffmpegFps;
extern const L10nKey ffmpegBitrate;
extern const L10nKey ffmpegSize;
extern const L10nKey ffmpegTime;
extern const L10nKey ffmpegSpeed;
extern const L10nKey ffmpegElapsed;
extern const L10nKey ffmpegRemaining;
// The title of the overwrite question naming several files.
extern const L10nKey overwriteTitleCount;
extern const L10nKey overwriteMessageCount;
extern const L10nKey overwriteConfirmCount;
// The card of an export the user cancelled after some of its files were finished.
extern const L10nKey cancelledTitle;
extern const L10nKey cancelledKept;
} // namespace L10nKeys::Progress
