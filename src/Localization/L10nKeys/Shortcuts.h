// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Shortcuts (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Shortcuts {
extern const L10nKey sectionTitle;
extern const L10nKey sectionFooter;
extern const L10nKey conflictSummary;
extern const L10nKey resetButton;
extern const L10nKey resetFooter;
extern const L10nKey resetConfirmTitle;
extern const L10nKey resetConfirmMessage;
extern const L10nKey actionTogglePlay;
extern const L10nKey actionFastForward;
extern const L10nKey actionRewind;
extern const L10nKey actionNextFrame;
extern const L10nKey actionPreviousFrame;
extern const L10nKey actionAddCutPoint;
extern const L10nKey actionIncreaseSpeed;
extern const L10nKey actionDecreaseSpeed;
extern const L10nKey actionUndoCutPoint;
extern const L10nKey actionCustomFunction;
extern const L10nKey actionPreviousSegment;
extern const L10nKey actionNextSegment;
extern const L10nKey placeholderSpaceFixed;
extern const L10nKey placeholderInput;
extern const L10nKey placeholderExample;
extern const L10nKey conflictWithOthers;
extern const L10nKey conflictWithFixed;
extern const L10nKey conflictWithSpeedPreset;
extern const L10nKey fixedTogglePlay;
extern const L10nKey fixedCancelEditing;
extern const L10nKey fixedToggleZoom;
extern const L10nKey fixedMoveNearestCutPoint;
extern const L10nKey fixedMarkExportType;
extern const L10nKey fixedMarkDeprecated;
extern const L10nKey fixedMarkPreviousExportType;
extern const L10nKey fixedDeprecatePrevious;
extern const L10nKey fixedUndo;
extern const L10nKey fixedRedo;
extern const L10nKey fixedOpenVideo;
// The menu keys of the application and the editing keys of the system that a
// configurable shortcut would clash with.
extern const L10nKey fixedQuit;
extern const L10nKey fixedSettings;
extern const L10nKey fixedShortcutHelp;
extern const L10nKey fixedFullScreen;
extern const L10nKey fixedCopy;
extern const L10nKey fixedCut;
extern const L10nKey fixedPaste;
extern const L10nKey fixedSelectAll;
} // namespace L10nKeys::Shortcuts
