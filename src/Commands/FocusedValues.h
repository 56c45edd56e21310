#pragma once

#include "Models/Subtitle/SubtitleMenuActions.h"

#include <functional>
#include <optional>

class CutPointStore;
class UpdateStatus;
class VideoStore;

// What the main window publishes for the menu bar while it is the active
// window. Every member is absent when no main window is active, so the items
// that need it are disabled.
struct FocusedValues {
    VideoStore *videoStore = nullptr;
    CutPointStore *cutPointStore = nullptr;
    UpdateStatus *updateStore = nullptr;
    std::optional<SubtitleMenuActions> subtitleMenuActions;
    std::function<void()> openHelp;
    std::function<void()> openTutorial;
};
