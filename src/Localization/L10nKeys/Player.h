// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Player (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Player {
extern const L10nKey play;
extern const L10nKey pause;
extern const L10nKey playHelp;
extern const L10nKey pauseHelp;
extern const L10nKey speedHelp;
extern const L10nKey speedLabel;
extern const L10nKey volumeMutedHelp;
extern const L10nKey volumeHelp;
extern const L10nKey unmute;
extern const L10nKey mute;
extern const L10nKey volumeLabel;
extern const L10nKey rotateCCW;
extern const L10nKey rotateReset;
extern const L10nKey rotateCW;
extern const L10nKey rotateCCWLabel;
extern const L10nKey rotateResetLabel;
extern const L10nKey rotateCWLabel;
extern const L10nKey more;
extern const L10nKey zoomIn;
extern const L10nKey zoomOut;
extern const L10nKey zoomMaximize;
extern const L10nKey zoomReset;
} // namespace L10nKeys::Player
