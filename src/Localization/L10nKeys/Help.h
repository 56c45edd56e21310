// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Help (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Help {
extern const L10nKey title;
extern const L10nKey openTutorial;
extern const L10nKey subtitleEmbedded;
extern const L10nKey subtitleWindow;
extern const L10nKey amountSeconds;
extern const L10nKey amountFrames;
extern const L10nKey accessibilityConfigurable;
extern const L10nKey accessibilityFixed;
extern const L10nKey keyWheel;
extern const L10nKey keyDoubleClick;
extern const L10nKey sectionPlayback;
extern const L10nKey sectionCuts;
extern const L10nKey sectionViews;
extern const L10nKey sectionMenu;
extern const L10nKey sectionMouse;
extern const L10nKey rowPlayToggle;
extern const L10nKey rowPlayToggleFixed;
extern const L10nKey rowFastForward;
extern const L10nKey rowRewind;
extern const L10nKey rowNextFrame;
extern const L10nKey rowPreviousFrame;
extern const L10nKey rowIncreaseSpeed;
extern const L10nKey rowDecreaseSpeed;
extern const L10nKey rowAddCutPoint;
extern const L10nKey rowMoveCutPoint;
extern const L10nKey rowCancelMove;
extern const L10nKey rowMoveCutToPlayhead;
extern const L10nKey rowPreviousSegment;
extern const L10nKey rowNextSegment;
extern const L10nKey rowToggleExportType;
extern const L10nKey rowToggleDiscard;
extern const L10nKey rowMarkPreviousExport;
extern const L10nKey rowDiscardPrevious;
extern const L10nKey rowToggleQuickCut;
extern const L10nKey rowToggleZoom;
extern const L10nKey rowSwitchPreset;
extern const L10nKey rowOpenVideo;
extern const L10nKey rowUndo;
extern const L10nKey rowRedo;
extern const L10nKey rowWheel;
extern const L10nKey rowDoubleClick;
} // namespace L10nKeys::Help
