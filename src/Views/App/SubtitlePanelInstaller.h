#pragma once

#include <functional>

class AppDependencies;
class ReadyRootView;

namespace SubtitlePanelInstaller {

// Links the subtitle store to the main window: the list beside the player
// (landscape card with its header; in portrait, the section with the cue
// count and the compact toolbar beside its title, or while there are no cues
// a placeholder card with the toolbar), the overlay's source, the playhead that moves the
// current cue, the speech regions over the waveform, the clipboard, and the
// export and import review sheets the store asks for.
// `openSettings` opens the settings window (a recognition the readiness check
// refuses offers it); without it the panel offers no recognition.
void install(ReadyRootView *root, AppDependencies &dependencies, std::function<void()> openSettings = {});

} // namespace SubtitlePanelInstaller
