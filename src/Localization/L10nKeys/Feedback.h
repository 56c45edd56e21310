// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Feedback (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Feedback {
extern const L10nKey intro;
extern const L10nKey categoryLabel;
extern const L10nKey categorySuggestion;
extern const L10nKey categoryIssue;
extern const L10nKey categoryBilling;
extern const L10nKey categoryOther;
extern const L10nKey contentPlaceholder;
extern const L10nKey contentHint;
extern const L10nKey contactLabel;
extern const L10nKey contactPlaceholder;
extern const L10nKey submit;
extern const L10nKey submitting;
extern const L10nKey success;
extern const L10nKey errorTooShort;
extern const L10nKey errorTooLong;
extern const L10nKey errorRateLimited;
extern const L10nKey errorTokenExpired;
extern const L10nKey errorNotConfigured;
extern const L10nKey historyTitle;
extern const L10nKey historyEmpty;
extern const L10nKey historyEmptyHint;
extern const L10nKey historyLoadMore;
extern const L10nKey historyLoading;
extern const L10nKey historyReply;
extern const L10nKey statusPending;
extern const L10nKey statusProcessing;
extern const L10nKey statusReplied;
extern const L10nKey statusClosed;
} // namespace L10nKeys::Feedback
