// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group CloudError (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::CloudError {
extern const L10nKey notConfigured;
extern const L10nKey invalidAPIKey;
extern const L10nKey apiKeyBanned;
extern const L10nKey badRequest;
extern const L10nKey duplicateRequest;
extern const L10nKey forbidden;
extern const L10nKey insufficientPoints;
extern const L10nKey insufficientPointsDetail;
extern const L10nKey dailyLimit;
extern const L10nKey accountRestricted;
extern const L10nKey taskNotFound;
extern const L10nKey taskExpired;
extern const L10nKey taskCanceled;
extern const L10nKey conflict;
extern const L10nKey alreadySubmitted;
extern const L10nKey resultExpired;
extern const L10nKey tooLarge;
extern const L10nKey unsupportedFormat;
extern const L10nKey audioUnparseable;
extern const L10nKey rateLimited;
extern const L10nKey concurrencyLimited;
extern const L10nKey internalError;
extern const L10nKey upstreamUnavailable;
extern const L10nKey maintenance;
extern const L10nKey network;
extern const L10nKey networkDetail;
extern const L10nKey invalidResponse;
extern const L10nKey httpStatus;
extern const L10nKey responseDecodeFailed;
extern const L10nKey resultDecodeFailed;
extern const L10nKey downloadURLMissing;
extern const L10nKey durationTooLong;
extern const L10nKey audioTooLarge;
extern const L10nKey durationTooLongLimit;
extern const L10nKey audioTooLargeLimit;
} // namespace L10nKeys::CloudError
