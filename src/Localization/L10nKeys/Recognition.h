// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Recognition (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Recognition {
extern const L10nKey unsupportedEnvelopeSchema;
extern const L10nKey unsupportedProvider;
extern const L10nKey malformedBody;
extern const L10nKey unexpectedStatus;
extern const L10nKey bodyNotJSON;
extern const L10nKey sectionBackend;
// Each backend has a plain key and a second one ending in Detail: backendDoubao,
// backendAppleSpeech and, further down, backendCloud. Nothing in the type links the two halves, so
// the compiler will not notice a backend that has only one.
extern const L10nKey backendDoubao;
extern const L10nKey backendAppleSpeech;
extern const L10nKey backendDoubaoDetail;
extern const L10nKey backendAppleSpeechDetail;
extern const L10nKey sectionLanguage;
extern const L10nKey languageLabel;
extern const L10nKey languageFollowSystem;
extern const L10nKey sectionNotes;
extern const L10nKey appleNotes;
extern const L10nKey guideTitle;
extern const L10nKey guideBody;
extern const L10nKey guideOpen;
extern const L10nKey guideConfigured;
extern const L10nKey guideMissing;
extern const L10nKey guideLoadFailed;
extern const L10nKey guideMissingResource;
extern const L10nKey statusChecking;
extern const L10nKey statusReady;
extern const L10nKey statusDownloadRequired;
extern const L10nKey statusDownloading;
extern const L10nKey statusUnsupported;
extern const L10nKey statusUnavailable;
extern const L10nKey statusCalculatingSize;
extern const L10nKey statusApproximateSize;
extern const L10nKey backendCloud;
extern const L10nKey backendCloudDetail;
extern const L10nKey backendRecommended;
extern const L10nKey backendFooter;
extern const L10nKey backendModelNote;
extern const L10nKey advancedTitle;
// ManualRecognition declares audioQualityLabel, audioQuality32 and audioQuality64 too, as separate
// objects. Keep the group name in front: with using-directives for both namespaces in one scope,
// the bare name is ambiguous and does not compile.
extern const L10nKey audioQualityLabel;
extern const L10nKey audioQuality32;
extern const L10nKey audioQuality64;
extern const L10nKey audioQualityCostHint;
extern const L10nKey locked;
extern const L10nKey audioInvalidSize;
extern const L10nKey audioInvalidDuration;
extern const L10nKey audioInvalidFormat;
extern const L10nKey cancelTitle;
extern const L10nKey cancelKeep;
extern const L10nKey cancelConfirm;
extern const L10nKey cancelRemoteBody;
extern const L10nKey cancelResultTitle;
// The cancelState keys are unrelated constants, not an enum, so the compiler cannot warn when code
// choosing between them leaves one out. A new state means checking by hand each place that makes
// the choice.
extern const L10nKey cancelStateCancelling;
extern const L10nKey cancelStateFinalFree;
extern const L10nKey cancelStateFinal;
extern const L10nKey cancelStateFinalRefund;
extern const L10nKey cancelStateAlreadySucceeded;
extern const L10nKey cancelStateAlreadyFailed;
extern const L10nKey cancelStateAlreadyExpired;
extern const L10nKey cancelStateUnknown;
extern const L10nKey cancelStateInterrupted;
extern const L10nKey resumeEntry;
// Only two of the three backends named above have a resumeDetail key, Cloud and Doubao; there is
// none for AppleSpeech, so a lookup by backend needs a branch for that case.
extern const L10nKey resumeDetailCloud;
extern const L10nKey resumeDetailDoubao;
extern const L10nKey resumeMissing;
} // namespace L10nKeys::Recognition
