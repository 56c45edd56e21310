#pragma once

#include <functional>

// What the main window offers the Subtitle menu for the open video.
struct SubtitleMenuActions {
    bool canRerecognize = false;
    bool canReload = false;
    std::function<void()> rerecognize;
    std::function<void()> reload;
};
