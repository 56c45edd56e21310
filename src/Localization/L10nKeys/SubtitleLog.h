// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group SubtitleLog (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::SubtitleLog {
// The extern matters: a const at namespace scope otherwise has internal linkage, so without it
// each including file would need its own initialised copy instead of sharing one object.
extern const L10nKey title;
extern const L10nKey done;
extern const L10nKey processing;
extern const L10nKey cancel;
extern const L10nKey close;
extern const L10nKey audioExtracting;
extern const L10nKey audioExtractFailed;
extern const L10nKey audioExtractDone;
extern const L10nKey storagePreparing;
extern const L10nKey storageReady;
extern const L10nKey uploading;
extern const L10nKey uploadFailed;
extern const L10nKey uploadDone;
extern const L10nKey submitting;
extern const L10nKey submitFailed;
extern const L10nKey submitted;
extern const L10nKey waitingResult;
extern const L10nKey fetchDurationFailed;
extern const L10nKey fetchResultFailed;
extern const L10nKey resultDone;
extern const L10nKey saving;
// Root declares a saveFailed too. The two are separate objects, so code that pulls in both
// namespaces with using-directives must qualify the name or the lookup is ambiguous.
extern const L10nKey saveFailed;
extern const L10nKey saved;
extern const L10nKey processingStatus;
extern const L10nKey speechPreparing;
extern const L10nKey speechDownloading;
extern const L10nKey speechPrepareFailed;
extern const L10nKey speechReady;
extern const L10nKey localRecognizing;
extern const L10nKey localProgress;
extern const L10nKey localFailed;
extern const L10nKey localDone;
// A declaration alone lets callers compile. If a key used somewhere has no matching definition,
// the error appears only at link time, so declarations and definitions must change together.
extern const L10nKey stageReady;
extern const L10nKey stagePrepared;
extern const L10nKey stageWaiting;
extern const L10nKey stageDownloading;
extern const L10nKey stageWaitingInstall;
extern const L10nKey cloudPreparingUpload;
extern const L10nKey cloudUploadReady;
extern const L10nKey cloudSubmitted;
extern const L10nKey cloudUploading;
extern const L10nKey cloudSubmitting;
extern const L10nKey cloudQueued;
extern const L10nKey cloudPrechecking;
extern const L10nKey cloudRecognizing;
// This is an object of its own, and nothing in the declarations ties it to cloudRecognizing, so
// code has to choose between the two explicitly.
extern const L10nKey cloudRecognizingShort;
extern const L10nKey cloudFinalizing;
extern const L10nKey cloudCanceling;
extern const L10nKey cloudProcessing;
extern const L10nKey cloudDownloading;
extern const L10nKey cloudResultRetained;
extern const L10nKey cloudSilent;
extern const L10nKey cloudFailed;
extern const L10nKey cloudNetworkRetry;
extern const L10nKey cloudStatusStale;
extern const L10nKey stageExtracting;
extern const L10nKey stageSucceeded;
// Distinct from localFailed and cloudFailed: the prefixes are plain parts of the identifiers, not
// nested scopes, so no lookup falls back from one to another.
extern const L10nKey stageFailed;
extern const L10nKey stageCanceled;
extern const L10nKey stageExpired;
extern const L10nKey taskRecordFailed;
} // namespace L10nKeys::SubtitleLog
