#pragma once

#include "App/AppDelegate.h"
#include "Localization/LocalizationStore.h"
#include "Stores/GuidanceStore.h"
#include "support/FakeFileDialogService.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class AppBootstrap;
class AppDependencies;
class FakePlayerBackend;
class KadrelMainWindow;
class QWidget;
class ReadyRootView;

// The editor page as the application puts it together: its dependencies, the
// ready root view with the segment list and the subtitle panels installed,
// and the first-run guides already seen, so that none covers the player
// (unless one is asked for). For tests of the panels in their place and for
// screenshots; the caller sizes, paints and shows the page.
class EditorWindow
{
public:
    enum class Player {
        fake, // plays nothing; the test reports what the item does
        mpv,  // real pictures for screenshots, sound to the null output
    };

    struct Options {
        QString configFolder;
        Player player = Player::fake;
        // The subtitle toolbar's way to the settings; given, the toolbar
        // offers to recognise, as in the application.
        std::function<void()> openSettings = nullptr;
        // The one first-run guide left unseen, as on a first run; none: all seen.
        std::optional<GuidanceStore::Guide> unseenGuide = std::nullopt;
    };

    explicit EditorWindow(Options options);
    ~EditorWindow();
    EditorWindow(const EditorWindow &) = delete;
    EditorWindow &operator=(const EditorWindow &) = delete;

    AppDependencies &dependencies() const { return *m_dependencies; }
    ReadyRootView &page() const { return *m_page; }

    // Marks the first-run guides of the player as seen in the settings the
    // next dependencies read, all but `unseen`.
    static void dismissPlayerGuides(std::optional<GuidanceStore::Guide> unseen = std::nullopt);
    // A silent testsrc2 clip of this size (say "240x426") and length in whole
    // seconds, made with ffmpeg. Fails the current test when ffmpeg fails.
    static bool makePictureClip(const QString &path, const QString &size, int seconds);
    // Fills `widget` with the panel surface and its primary text colour, as
    // the main window paints behind the page.
    static void paintAsPanel(QWidget *widget);

private:
    AppDelegate m_delegate;
    std::unique_ptr<AppDependencies> m_dependencies;
    std::unique_ptr<ReadyRootView> m_page;
};

// The whole main window as the program opens it: the start-up check over the
// system's tools, the app's dependencies in the folder `home` with a fake
// player and the fake panels of `dialogs`, and a change of language reaching
// every window. For tests of the window as a whole; the window goes before its
// app.
class MainWindowFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // Starts the app and shows its window; then opens `clip` through Open
    // Video, as the user does, and waits until the editor shows it in a
    // player whose room is laid out. None when a step does not come.
    ReadyRootView *open(const QString &clip);
    // Closes the window and its app, so that `open` starts them again in the same folder.
    void close();
    AppDependencies &dependencies() const;

    QTemporaryDir home;
    FakeFileDialogService dialogs;
    AppDelegate delegate;
    std::unique_ptr<AppBootstrap> bootstrap;
    std::unique_ptr<KadrelMainWindow> window;
    // The player of the dependencies made last, while they live.
    FakePlayerBackend *player = nullptr;
};

// Shows the texts in one language while it lives, then the one selected before.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const QString &language);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage &) = delete;
    ScopedLanguage &operator=(const ScopedLanguage &) = delete;

private:
    LocalizationStore::Selection m_previous;
};
