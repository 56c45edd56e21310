// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Cloud (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Cloud {
// The cloud service's name as this language writes it.
extern const L10nKey serviceName;
// Like those after it, this constant holds a key path and not the words to show; L10n::text or
// L10n::plural looks the words up.
extern const L10nKey sectionAccount;
extern const L10nKey sectionBilling;
extern const L10nKey apiKeyLabel;
extern const L10nKey apiKeyPlaceholder;
extern const L10nKey apiKeyHint;
extern const L10nKey endpointMissing;
extern const L10nKey refreshing;
extern const L10nKey pointsAvailable;
extern const L10nKey pointsFrozen;
extern const L10nKey pointsDebt;
extern const L10nKey pointsUnit;
extern const L10nKey dailyUsage;
extern const L10nKey concurrency;
extern const L10nKey unlimited;
// CloudError declares a key of the same name. They are separate objects, so keep the group in
// front of the name.
extern const L10nKey accountRestricted;
extern const L10nKey rateLabel;
extern const L10nKey exchangeLabel;
// The extern matters: without it a const at namespace scope is a definition with internal linkage,
// and L10nKey has no default constructor to build it.
extern const L10nKey exchangeValue;
extern const L10nKey pointsPerMinuteValue;
extern const L10nKey priceUnavailable;
extern const L10nKey priceStale;
extern const L10nKey support;
extern const L10nKey purchaseBuy;
extern const L10nKey purchaseRecharge;
extern const L10nKey purchaseUnavailable;
extern const L10nKey refreshAccount;
extern const L10nKey maintenanceBanner;
extern const L10nKey privacyLink;
extern const L10nKey privacyUnavailable;
extern const L10nKey privacyAgreePrefix;
extern const L10nKey privacyTermsTitle;
extern const L10nKey minutesUnit;
// The type does not tell whether a text takes arguments or has plural forms. The compiler accepts
// the same key in L10n::text and L10n::plural, so look at the language pack entry before choosing
// the call.
extern const L10nKey etaRemaining;
extern const L10nKey progressEstimated;
// Batch has a cancelConfirmTitle too; with using directives for both groups the bare name is
// ambiguous and does not compile.
extern const L10nKey cancelConfirmTitle;
extern const L10nKey cancelConfirmContinue;
extern const L10nKey cancelConfirmKeep;
extern const L10nKey preflightTitle;
extern const L10nKey preflightSubtitle;
extern const L10nKey preflightDuration;
extern const L10nKey preflightFiles;
extern const L10nKey preflightEstimate;
extern const L10nKey preflightAvailable;
extern const L10nKey preflightInsufficient;
extern const L10nKey preflightStart;
// Written with API in capitals, unlike apiKeyLabel above; identifiers are case-sensitive.
extern const L10nKey gateMissingAPIKey;
extern const L10nKey gateMissingEndpoint;
extern const L10nKey gateAccountBlocked;
extern const L10nKey gateMaintenance;
extern const L10nKey usageTitle;
extern const L10nKey usageOpen;
extern const L10nKey usageTaskId;
extern const L10nKey usageEmpty;
extern const L10nKey usageRetry;
extern const L10nKey usageProcessing;
extern const L10nKey usageSucceeded;
extern const L10nKey usageFailed;
// Spelled with one l, where the Batch group has statusCancelled with two.
extern const L10nKey usageCanceled;
extern const L10nKey usageExpired;
extern const L10nKey stepUploaded;
extern const L10nKey stepPrechecking;
extern const L10nKey stepQueued;
extern const L10nKey stepSubmitting;
extern const L10nKey stepRecognizing;
extern const L10nKey stepFinalizing;
extern const L10nKey billingCancelHalf;
extern const L10nKey billingCancelFull;
extern const L10nKey cancelSummaryNoRefund;
extern const L10nKey cancelSummaryRefund;
extern const L10nKey cancelReportConfirm;
extern const L10nKey fallbackPrefix;
extern const L10nKey fallbackDoubaoReady;
extern const L10nKey fallbackDoubaoMissing;
extern const L10nKey fallbackAppleReady;
// Dropping or renaming a key in the list breaks the code that uses the old name at compile time,
// while a declaration left without its definition fails only at link time, once something uses it.
extern const L10nKey fallbackAppleDenied;
} // namespace L10nKeys::Cloud
