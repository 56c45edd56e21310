// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group SubtitleControl (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::SubtitleControl {
extern const L10nKey title;
extern const L10nKey show;
extern const L10nKey fontSize;
extern const L10nKey fontSizeLabel;
extern const L10nKey xPosition;
extern const L10nKey yPosition;
extern const L10nKey opacity;
extern const L10nKey opacityLabel;
extern const L10nKey color;
extern const L10nKey colorLabel;
extern const L10nKey colorWhite;
extern const L10nKey colorYellow;
extern const L10nKey colorBlack;
extern const L10nKey colorRed;
extern const L10nKey colorBlue;
extern const L10nKey colorGreen;
extern const L10nKey available;
extern const L10nKey remaining;
extern const L10nKey availableHelp;
extern const L10nKey availableLabel;
} // namespace L10nKeys::SubtitleControl
