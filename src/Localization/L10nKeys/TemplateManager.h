// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group TemplateManager (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::TemplateManager {
extern const L10nKey defaultTypeTitle;
extern const L10nKey defaultTypeHelp;
extern const L10nKey presets;
extern const L10nKey myTemplates;
extern const L10nKey empty;
extern const L10nKey saveAs;
extern const L10nKey editParams;
extern const L10nKey rename;
extern const L10nKey delete_;
extern const L10nKey add;
extern const L10nKey renameTitle;
extern const L10nKey renameMessage;
extern const L10nKey deleteTitle;
extern const L10nKey deleteMessage;
extern const L10nKey templateName;
extern const L10nKey summaryHardware;
extern const L10nKey summaryExtraParams;
extern const L10nKey summaryNoMetadata;
extern const L10nKey exportAction;
extern const L10nKey importPresets;
extern const L10nKey exportPresets;
extern const L10nKey importConflictTitle;
extern const L10nKey importConflictMessage;
extern const L10nKey importOverwrite;
extern const L10nKey importKeepBoth;
extern const L10nKey importSuccessTitle;
extern const L10nKey importSuccessMessage;
extern const L10nKey importErrorTitle;
extern const L10nKey exportErrorTitle;
extern const L10nKey savePanelMessage;
extern const L10nKey openPanelMessage;
extern const L10nKey exportAllFileName;
extern const L10nKey readError;
extern const L10nKey writeError;
extern const L10nKey invalidJSONError;
extern const L10nKey unsupportedSchemaError;
extern const L10nKey emptyError;
extern const L10nKey invalidTemplateError;
} // namespace L10nKeys::TemplateManager
