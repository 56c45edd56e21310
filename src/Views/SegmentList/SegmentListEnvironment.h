#pragma once

#include <functional>

class ConfigStore;
class CutPointStore;
class LandscapePanelStore;
class SegmentListController;
class SettingsRouter;
class UserPresetStore;
class VideoStore;
class QString;

// What the segment list's widgets read and call. Stores are not owned.
struct SegmentListEnvironment {
    SegmentListController *controller = nullptr;
    VideoStore *videoStore = nullptr;
    UserPresetStore *presetStore = nullptr;
    ConfigStore *configStore = nullptr;
    LandscapePanelStore *landscapePanelStore = nullptr;
    SettingsRouter *settingsRouter = nullptr;
    // Opens an auxiliary window by id (the settings window for the preset manager).
    std::function<void(const QString &windowId)> openWindow = nullptr;
};
