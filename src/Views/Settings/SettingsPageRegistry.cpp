/*
 * Ties each settings page to a function that builds its view from a SettingsEnvironment. Each
 * function picks out just what its view needs, or hands over the whole environment, so the views
 * themselves stay unaware of the registry.
 */
#include "Views/Settings/SettingsPageRegistry.h"

#include "Views/Help/HelpSettingsPage.h"
#include "Views/Settings/AboutSettingsSection.h"
#include "Views/Settings/AppearanceConfigSection.h"
#include "Views/Settings/ExportArchiveSettingsView.h"
#include "Views/Settings/FeedbackSettingsView.h"
#include "Views/Settings/LanguageSettingsView.h"
#include "Views/Settings/MyPresetsSettingsView.h"
#include "Views/Settings/PresetSettingsView.h"
#include "Views/Settings/RecognitionSettingsView.h"
#include "Views/Settings/ShortcutsSettingsView.h"
#include "Views/Settings/SpeedPresetSettingsView.h"

namespace SettingsPageRegistry {

// Calling this builds no view: a widget is made when the caller runs an entry's make function, and
// every run makes a new one. No parent is passed, so the caller has to take ownership of the
// result.
QList<SettingsPageEntry> pages()
{
    using P = SettingsPage;
    using E = SettingsEnvironment;
    return {
        {P::appearance, [](const E &e) -> QWidget * { return new AppearanceConfigSection(e.configStore); }},
        {P::language, [](const E &e) -> QWidget * { return new LanguageSettingsView(e); }},
        {P::shortcuts, [](const E &e) -> QWidget * { return new ShortcutsSettingsView(e.configStore); }},
        {P::speedPresets, [](const E &e) -> QWidget * { return new SpeedPresetSettingsView(e.configStore); }},
        {P::myPresets,
         [](const E &e) -> QWidget * { return new MyPresetsSettingsView(e.presetStore, e.videoStore, e.fileDialogs); }},
        {P::presets, [](const E &e) -> QWidget * { return new PresetSettingsView(e.configStore); }},
        {P::exportArchive,
         [](const E &e) -> QWidget * { return new ExportArchiveSettingsView(e.configStore, e.presetStore); }},
        {P::recognition,
         [](const E &e) -> QWidget * {
             // Designated initializers must follow the order in which Sources declares its
             // members. modelSize and checkAvailability are left out and stay null, which selects
             // the view's own measurer and worker pool.
             return new RecognitionSettingsView({.configStore = e.configStore,
                                                 .subtitleService = e.subtitleService,
                                                 .batchActivity = e.batchActivity,
                                                 .openWindow = e.openWindow,
                                                 .speechSupport = e.speechSupport,
                                                 .cloudAccountStore = e.cloudAccountStore});
         }},
        {P::help, [](const E &e) -> QWidget * { return new HelpSettingsPage(e); }},
        {P::feedback, [](const E &e) -> QWidget * { return new FeedbackSettingsView(e.feedbackStore); }},
        {P::about, [](const E &e) -> QWidget * { return new AboutSettingsSection(e.version, e.updateStatus); }},
    };
}

} // namespace SettingsPageRegistry
