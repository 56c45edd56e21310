#pragma once

#include <QString>

#include <functional>

class ConfigStore;
class CutPointStore;
class SettingsRouter;
class ToastStore;
class UserPresetStore;
class VideoStore;

// The stores the quick-cut panel and its rows read and edit, none owned.
// The cut-point and player stores are required; without the preset or
// configuration store the export menu offers no presets of that kind,
// without the router or the window opener the preset-manager entry is left
// out, and without the toast store a failed preset save is only logged.
struct QuickCutEnvironment {
    CutPointStore *cutPointStore = nullptr;
    VideoStore *videoStore = nullptr;
    UserPresetStore *presetStore = nullptr;
    ConfigStore *configStore = nullptr;
    SettingsRouter *settingsRouter = nullptr;
    ToastStore *toastStore = nullptr;
    // Opens an auxiliary window by id.
    std::function<void(const QString &windowId)> openWindow;
};
