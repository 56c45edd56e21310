#pragma once

#include "Foundation/AppVersion.h"

#include <QString>

#include <functional>

class AppDependencies;
class CloudAccountStore;
class AppleSpeechSupport;
class BatchActivity;
class FeedbackStore;
class ConfigStore;
class FileDialogService;
class GuidanceStore;
class LocalizationStore;
class SettingsRouter;
class SubtitleService;
class ToastStore;
class UpdateStatus;
class UserPresetStore;
class VideoStore;

// What the settings pages read and edit: the application's stores, the
// router and the few services the interface side holds. A page takes what it
// needs from here; none is owned. Null members are stores the running
// composition does not have (tests fill only what they use).
struct SettingsEnvironment {
    ConfigStore *configStore = nullptr;
    UserPresetStore *presetStore = nullptr;
    VideoStore *videoStore = nullptr;
    GuidanceStore *guidanceStore = nullptr;
    ToastStore *toastStore = nullptr;
    SettingsRouter *router = nullptr;
    // The shared store when null.
    LocalizationStore *localization = nullptr;
    // The file panels of the language page and the preset transfers; null: no import or export.
    FileDialogService *fileDialogs = nullptr;
    AppVersion version;
    // The update checks; null until the application has an update store.
    UpdateStatus *updateStatus = nullptr;
    // Opens an auxiliary window by id (the tutorial, the help window, the
    // setup guide); null: pages offer no such link.
    std::function<void(const QString &windowId)> openWindow;
    // The cloud service's account and prices, for the recognition page's cloud account section.
    CloudAccountStore *cloudAccountStore = nullptr;
    // The recognition service and the batch run, whose runs lock the choice of
    // recognition back end; null when the composition has none.
    SubtitleService *subtitleService = nullptr;
    BatchActivity *batchActivity = nullptr;
    // The on-device languages and models; null: the recognition page shows no model status.
    const AppleSpeechSupport *speechSupport = nullptr;
    // The feedback form and history.
    FeedbackStore *feedbackStore = nullptr;

    static SettingsEnvironment from(AppDependencies &dependencies, FileDialogService *fileDialogs);
    LocalizationStore &localizationStore() const;
};
