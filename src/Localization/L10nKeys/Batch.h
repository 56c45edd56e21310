// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Batch (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Batch {
extern const L10nKey stepSelectFiles;
extern const L10nKey stepChooseOperation;
extern const L10nKey stepExecute;
extern const L10nKey selectedCount;
extern const L10nKey next;
extern const L10nKey nextNeedSelection;
extern const L10nKey nextHelp;
extern const L10nKey previous;
extern const L10nKey willExecute;
extern const L10nKey cancelHelp;
extern const L10nKey start;
extern const L10nKey startNeedOperation;
extern const L10nKey startHelp;
extern const L10nKey cancelTask;
extern const L10nKey hide;
extern const L10nKey hideHelp;
extern const L10nKey done;
extern const L10nKey directory;
extern const L10nKey selectAll;
extern const L10nKey deselectAll;
extern const L10nKey current;
extern const L10nKey emptyTitle;
extern const L10nKey emptyMessage;
extern const L10nKey operationSectionTitle;
extern const L10nKey operationEmpty;
extern const L10nKey operationProxySubtitle;
extern const L10nKey operationSubtitleSubtitle;
extern const L10nKey processing;
extern const L10nKey finished;
extern const L10nKey cloudPrivacyTitle;
extern const L10nKey cloudPrivacyConfirm;
extern const L10nKey cloudConfirmSubtitle;
extern const L10nKey cloudConfirmDuration;
extern const L10nKey cloudConfirmBilledMinutes;
extern const L10nKey cloudConfirmBillingExplanation;
extern const L10nKey cloudPrivacySkipped;
extern const L10nKey cloudPrivacyOverLimit;
extern const L10nKey cloudEstimateTitle;
extern const L10nKey cloudEstimateUnknownLength;
extern const L10nKey cancelledTitle;
extern const L10nKey cancelConfirmTitle;
extern const L10nKey cancelKeep;
extern const L10nKey cancelConfirm;
extern const L10nKey summaryCompleted;
extern const L10nKey summarySkipped;
extern const L10nKey summaryFailed;
extern const L10nKey summaryCancelled;
extern const L10nKey summaryNotStarted;
extern const L10nKey summaryElapsed;
extern const L10nKey statusPending;
extern const L10nKey statusCompleted;
extern const L10nKey statusCancelled;
extern const L10nKey statusNotStarted;
} // namespace L10nKeys::Batch
