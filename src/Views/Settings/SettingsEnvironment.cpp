/*
 * Gathers the stores, router and version that settings pages need into one value, so a page
 * depends on this instead of on the whole dependency object; fields from() does not assign, such
 * as localization, keep their defaults.
 */
#include "Views/Settings/SettingsEnvironment.h"

#include "Infrastructure/AppDependencies.h"
#include "Localization/LocalizationStore.h"

SettingsEnvironment SettingsEnvironment::from(AppDependencies &dependencies, FileDialogService *fileDialogs)
{
    SettingsEnvironment environment;
    environment.configStore = dependencies.configStore();
    environment.presetStore = dependencies.presetStore();
    environment.videoStore = dependencies.videoStore();
    environment.guidanceStore = dependencies.guidanceStore();
    environment.toastStore = dependencies.toastStore();
    environment.router = dependencies.settingsRouter();
    environment.fileDialogs = fileDialogs;
    environment.version = dependencies.version();
    environment.cloudAccountStore = dependencies.cloudAccountStore();
    environment.feedbackStore = dependencies.feedbackStore();
    return environment;
}

// Falls back to the shared store while localization is null.
LocalizationStore &SettingsEnvironment::localizationStore() const
{
    return localization ? *localization : LocalizationStore::shared();
}
