// Generated from L10nKeys.txt by scripts/generate-l10n-keys.cmake; edit the list and regenerate.
#pragma once

#include "Localization/L10nKeys/L10nKey.h"

// The interface text keys of the group Quit (Localization/L10nKeys.h is
// the table of every group). Do not read these from static initialisers of
// other translation units: they are globals of L10nKeys.cpp.
namespace L10nKeys::Quit {
extern const L10nKey recognitionTitle;
extern const L10nKey recognitionBodyCloud;
extern const L10nKey recognitionBodyRemote;
extern const L10nKey cancelAndQuit;
extern const L10nKey continueAndQuit;
// The question a quit asks while edits could not be written (a full disk).
extern const L10nKey unsavedTitle;
extern const L10nKey unsavedMessage;
extern const L10nKey unsavedProject;
extern const L10nKey unsavedSubtitles;
extern const L10nKey unsavedSettings;
extern const L10nKey unsavedPresets;
extern const L10nKey unsavedRetry;
extern const L10nKey unsavedDiscard;
extern const L10nKey unsavedKeep;
// The question a start asks about edits a quit on a termination signal kept; the time they were kept.
extern const L10nKey keptTitle;
extern const L10nKey keptMessage;
extern const L10nKey keptNewer;
extern const L10nKey keptRestore;
extern const L10nKey keptLater;
extern const L10nKey keptDiscard;
extern const L10nKey keptFailed;
} // namespace L10nKeys::Quit
