#pragma once

#include <functional>

class AppDependencies;
class ReadyRootView;

namespace SubtitlePanelInstaller {

// Links the subtitle store to the main window: the list beside the player
// (landscape card with its header, portrait section with the compact toolbar
// beside its title), the overlay's source, the playhead that moves the
// current cue, the speech regions over the waveform, the clipboard, and the
// export and import review sheets the store asks for.
// `openSettings` opens the settings window (a recognition the readiness check
// refuses offers it); without it the panel offers no recognition.
void install(ReadyRootView *root, AppDependencies &dependencies, std::function<void()> openSettings = {});

} // namespace SubtitlePanelInstaller
