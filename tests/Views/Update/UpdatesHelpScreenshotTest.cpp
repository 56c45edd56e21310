// The update sheet, the help window, the tutorial window and the settings
// help page, in light and dark, saved as PNG files into KADREL_SCREENSHOT_DIR
// for a person to look at. Run under Xvfb; skipped when the folder is not set.
#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Palette.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/GuidanceStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Update/UpdateStore.h"
#include "Views/Help/HelpSettingsPage.h"
#include "Views/Help/HelpView.h"
#include "Views/Tutorial/TutorialView.h"
#include "Views/Update/UpdateAvailableSheet.h"

#include "support/AsyncTest.h"
#include "support/InMemoryCredentialStore.h"
#include "support/UpdateTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = UpdateManifest::Download::Kind;

// Returns false when the window is not exposed in time or the PNG cannot be written. The widget
// stays shown, so a caller can change it and save it again under another name, as the tutorial
// does.
bool save(QWidget &widget, const QString &directory, const QString &name)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return false;
    // Handles events still queued after the window appears, such as layout and repaint requests,
    // before the picture is taken.
    QCoreApplication::processEvents();
    return widget.grab().save(QDir(directory).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Takes every picture twice, once per colour scheme, with the scheme as a suffix:
// update-sheet-light.png, then update-sheet-dark.png. The stores are built once and serve both
// rounds, while each window is built anew inside its own scope.
TEST(UpdatesHelpScreenshot, SheetHelpTutorialAndGuides)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    // The skip leaves the test before any language or palette is changed, so nothing needs
    // restoring on this path.
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    // Language, scheme and application palette belong to the whole process. They are remembered
    // here and restored after the loop.
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const ColorAppearance previousScheme = Palette::currentScheme();
    const QPalette previousPalette = QApplication::palette();

    QTemporaryDir dir;
    ConfigStore::Options configOptions;
    // The temporary folder and the in-memory credentials keep the user's own configuration out of
    // the pictures and untouched by the run.
    configOptions.folder = dir.path();
    configOptions.credentials = std::make_shared<InMemoryCredentialStore>();
    ConfigStore config(std::move(configOptions));
    QSettings settings(dir.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
    GuidanceStore guidance(&settings, QStringLiteral("1"));

    const QUrl feed(QStringLiteral("https://updates.kadrel.app/m.json"));
    auto fetcher = std::make_shared<ScriptedFeedFetcher>();
    UpdateManifest m;
    m.schema = 3;
    m.version = QStringLiteral("2.4.0");
    // Must stay above the installed build 231 set below, or the check would find nothing newer to
    // show.
    m.build = 240;
    m.publishedAt = QStringLiteral("2026-11-20T09:00:00Z");
    m.minimumSystemVersion = QStringLiteral("Debian 12");
    m.releaseNotesURL = QStringLiteral("https://kadrel.app/releases/2.4.0");
    m.notes = std::map<QString, QStringList>{
        {QStringLiteral("en"),
         {QStringLiteral("Export several segments in one run, each with its own preset."),
          QStringLiteral("The waveform strip follows the playhead more smoothly."),
          QStringLiteral("Subtitles recognised in the cloud keep their speaker names.")}}};
    // The three entries cover the forms a card can take: no checksum, a 64-digit one that is
    // shortened, and a 16-digit one that fits whole. The github entry stands second here, yet the
    // sheet puts it first on the primary feed.
    m.downloads = {
        {Kind::cdn, QStringLiteral("https://cdn.jsdelivr.net/kadrel-2.4.0.tar.gz"), 48'200'000, std::nullopt},
        {Kind::github, QStringLiteral("https://github.com/kadrel-app/kadrel/kadrel-2.4.0.tar.gz"), 48'213'771,
         QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08")},
        {Kind::oss, QStringLiteral("https://kadrel.oss-cn-hangzhou.aliyuncs.com/kadrel-2.4.0.tar.gz"), 48'213'771,
         QStringLiteral("9f86d081884c7d65")},
    };
    ManualScheduleClock clock;
    ToastStore toasts;
    AppVersion version;
    version.shortVersion = QStringLiteral("2.3.1");
    version.build = 231;
    version.feedURL = feed;
    UpdateStore::Options options;
    // The store keeps plain pointers to the settings, clock and toasts, so they are declared
    // before it and outlive it.
    options.defaults = &settings;
    options.clock = &clock;
    UpdateStore updates(version, fetcher, &toasts, options);

    for (const ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        const QString suffix = scheme == ColorAppearance::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // Both palettes are switched before any widget of the round is built: the design system
        // reads its own scheme, and standard Qt widgets take the application palette.
        Palette::setCurrentScheme(scheme);
        QApplication::setPalette(AppearanceTheme::palette(scheme));

        // The answer is scripted again before each check. In the dark round this also replaces the
        // forced manifest left by the light one.
        fetcher->script(feed, UpdateFetchOutcome::found(m));
        AsyncTest::run(updates.check(true));
        {
            UpdateAvailableSheet sheet(&updates);
            EXPECT_TRUE(save(sheet, directory, QStringLiteral("update-sheet") + suffix));
        }
        // A copy carries the critical flag, so the plain sheet of the next round still comes from
        // an unforced manifest.
        UpdateManifest forced = m;
        forced.critical = true;
        fetcher->script(feed, UpdateFetchOutcome::found(forced));
        AsyncTest::run(updates.check(true));
        {
            UpdateAvailableSheet sheet(&updates);
            EXPECT_TRUE(save(sheet, directory, QStringLiteral("update-sheet-forced") + suffix));
        }
        {
            HelpView help(&config, {});
            help.resize(620, 680);
            EXPECT_TRUE(save(help, directory, QStringLiteral("help-window") + suffix));
        }
        {
            TutorialView tutorial({});
            tutorial.resize(760, 620);
            // Saved on the page the window opens with. The later pictures reuse the same window
            // and only change the tab, by zero-based index.
            EXPECT_TRUE(save(tutorial, directory, QStringLiteral("tutorial-quick-start") + suffix));
            tutorial.tabWidget()->setCurrentIndex(1);
            EXPECT_TRUE(save(tutorial, directory, QStringLiteral("tutorial-gestures") + suffix));
            tutorial.tabWidget()->setCurrentIndex(3);
            EXPECT_TRUE(save(tutorial, directory, QStringLiteral("tutorial-workflows") + suffix));
        }
        {
            // Only the configuration and guidance stores are filled in for this page.
            SettingsEnvironment environment;
            environment.configStore = &config;
            environment.guidanceStore = &guidance;
            HelpSettingsPage page(environment);
            page.resize(640, 760);
            EXPECT_TRUE(save(page, directory, QStringLiteral("settings-help-page") + suffix));
        }
    }
    // Reached even when a picture could not be saved, because the checks in the loop are EXPECT
    // and don't end the test.
    QApplication::setPalette(previousPalette);
    Palette::setCurrentScheme(previousScheme);
    LocalizationStore::shared().setSelection(language);
}
