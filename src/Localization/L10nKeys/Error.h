// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Error (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Error {
extern const L10nKey toolNotFound;
extern const L10nKey processLaunchFailed;
extern const L10nKey processStalled;
extern const L10nKey processTerminated;
extern const L10nKey ffprobeFailed;
extern const L10nKey ffprobeParseFailed;
extern const L10nKey metadataSnapshotFailed;
extern const L10nKey fileIOFailed;
extern const L10nKey projectInvariantViolated;
extern const L10nKey exportFailed;
extern const L10nKey noAudioTrack;
extern const L10nKey fileAlreadyExists;
extern const L10nKey userCancelled;
extern const L10nKey unsupportedCodec;
extern const L10nKey ossUploadFailed;
extern const L10nKey ossPresignFailed;
extern const L10nKey asrSubmitFailed;
extern const L10nKey asrPollFailed;
extern const L10nKey subtitleFileNotFound;
extern const L10nKey subtitleRecognizeBusy;
extern const L10nKey speechPermissionDenied;
extern const L10nKey speechLanguageUnsupported;
extern const L10nKey speechResourceUnavailable;
extern const L10nKey speechRecognitionFailed;
extern const L10nKey waveformFailed;
extern const L10nKey proxyVideoFailed;
extern const L10nKey hardwareEncoderUnavailable;
extern const L10nKey exportSettingsUnavailable;
} // namespace L10nKeys::Error
