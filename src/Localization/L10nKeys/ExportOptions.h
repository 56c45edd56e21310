// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group ExportOptions (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::ExportOptions {
extern const L10nKey title;
extern const L10nKey summarySegments;
extern const L10nKey summaryGroups;
extern const L10nKey summaryNoGroups;
extern const L10nKey summaryAudio;
extern const L10nKey directoryTitle;
extern const L10nKey changeDirectory;
extern const L10nKey resetDefault;
extern const L10nKey appendVideoName;
extern const L10nKey directoryNotWritable;
extern const L10nKey directoryNotWritableAction;
extern const L10nKey archiveTitle;
extern const L10nKey organizeByGroup;
extern const L10nKey organizeByGroupUnavailable;
extern const L10nKey organizeBySpec;
extern const L10nKey organizeBySpecUnavailable;
extern const L10nKey previewTitle;
extern const L10nKey previewEmpty;
extern const L10nKey previewFileCount;
extern const L10nKey previewDirectoryCount;
extern const L10nKey previewRootFiles;
extern const L10nKey footerSummary;
extern const L10nKey computing;
extern const L10nKey exportButton;
} // namespace L10nKeys::ExportOptions
