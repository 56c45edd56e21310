#pragma once

#include "Views/Subtitle/SubtitlePanelEnvironment.h"

class EditorLayout;

// Puts the points-of-interest list beside the player: with its own header in
// a card of the landscape side column, and as the body of a section of the
// portrait panel with the number of marks beside the section's title. The
// slot is shown exactly while there are marks; when the last one goes, the
// editor unfolds whatever the landscape side column had folded.
namespace SubtitlePoiPanelInstaller {

void install(EditorLayout *editor, const SubtitlePanelEnvironment &environment);

} // namespace SubtitlePoiPanelInstaller
