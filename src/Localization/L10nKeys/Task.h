// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Task (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Task {
extern const L10nKey proxyTitle;
extern const L10nKey proxyHelp;
extern const L10nKey batchSummary;
extern const L10nKey batchHelpLine;
extern const L10nKey batchCurrentLine;
extern const L10nKey batchFileLine;
extern const L10nKey batchRevealLine;
extern const L10nKey batchFallback;
extern const L10nKey batchProxyName;
extern const L10nKey batchProxyTitle;
extern const L10nKey batchSubtitleName;
extern const L10nKey batchSubtitleTitle;
extern const L10nKey subtitleStep;
extern const L10nKey subtitleRunning;
extern const L10nKey subtitleHelp;
} // namespace L10nKeys::Task
