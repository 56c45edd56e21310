/*
 * The settings pages' environment is filled by copying pointers out of the application's
 * dependencies, so those objects must outlive its use.
 */
#include "Views/Shared/SettingsEnvironment.h"

#include "App/AppDependencies.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Update/UpdateStore.h"

SettingsEnvironment SettingsEnvironment::from(AppDependencies &dependencies, FileDialogService *fileDialogs)
{
    // Two members keep their defaults here: localization stays null, which makes
    // localizationStore() use the shared store, and openWindow stays empty until the caller sets
    // it.
    SettingsEnvironment environment;
    environment.configStore = dependencies.configStore();
    environment.presetStore = dependencies.presetStore();
    environment.videoStore = dependencies.videoStore();
    environment.guidanceStore = dependencies.guidanceStore();
    environment.toastStore = dependencies.toastStore();
    environment.router = dependencies.settingsRouter();
    environment.fileDialogs = fileDialogs;
    environment.version = dependencies.version();
    environment.updateStatus = dependencies.updateStore();
    environment.cloudAccountStore = dependencies.cloudAccountStore();
    environment.subtitleService = dependencies.subtitleService();
    environment.batchActivity = dependencies.batchActivity();
    environment.speechSupport = dependencies.speechSupport();
    environment.feedbackStore = dependencies.feedbackStore();
    return environment;
}

LocalizationStore &SettingsEnvironment::localizationStore() const
{
    // A store set explicitly wins over the shared one; the reference returned is not owned by the
    // environment.
    return localization ? *localization : LocalizationStore::shared();
}
