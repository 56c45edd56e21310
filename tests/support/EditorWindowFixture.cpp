/*
 * Puts together the editor page or the whole main window over the system's tools, so that tests
 * and screenshots run on the application's own wiring with a chosen player. EditorWindow writes
 * the guide settings, then builds the dependencies and the page on top of them. MainWindowFixture
 * goes through the bootstrap instead and triggers the Open Video action, waiting for each state it
 * needs. In both, the views are destroyed before the dependencies they use.
 */
#include "support/EditorWindowFixture.h"

#include "App/AppBootstrap.h"
#include "App/AppDependencies.h"
#include "Commands/KadrelCommands.h"
#include "DesignSystem/Palette.h"
#include "Platform/ToolLocatorCheck.h"
#include "Player/MpvPlayerBackend.h"
#include "Stores/GuidanceStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/KadrelMainWindow.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SegmentListInstaller.h"
#include "Views/App/SubtitlePanelInstaller.h"
#include "support/AsyncTest.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QSettings>
#include <QWidget>

EditorWindow::EditorWindow(Options options)
{
    // Written before the dependencies are made, since they read these settings.
    dismissPlayerGuides(options.unseenGuide);
    AppDependencies::Options dependencyOptions;
    dependencyOptions.configFolder = options.configFolder;
    if (options.player == Player::mpv) {
        dependencyOptions.makePlayerBackend = [] {
            MpvPlayerBackend::Options mpv;
            mpv.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvPlayerBackend>(mpv);
        };
    } else {
        dependencyOptions.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
    }
    m_dependencies = std::make_unique<AppDependencies>(MediaToolTestSupport::systemTools(), &m_delegate,
                                                       std::move(dependencyOptions));
    m_page = std::make_unique<ReadyRootView>(*m_dependencies);
    SegmentListInstaller::install(m_page.get(), *m_dependencies, [](const QString &) {});
    SubtitlePanelInstaller::install(m_page.get(), *m_dependencies, std::move(options.openSettings));
}

EditorWindow::~EditorWindow()
{
    // The page observes the stores: it goes first.
    m_page.reset();
    m_dependencies.reset();
}

void EditorWindow::dismissPlayerGuides(std::optional<GuidanceStore::Guide> unseen)
{
    QSettings defaults;
    // Each guide is written either way, so a value left by an earlier test does not last. Against
    // an empty optional the comparison is true for all three; with `timeline` unseen, timeline is
    // stored as false and the other two as true.
    for (GuidanceStore::Guide guide :
         {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform, GuidanceStore::Guide::quickCut})
        defaults.setValue(GuidanceStore::storageKey(guide), guide != unseen);
}

bool EditorWindow::makePictureClip(const QString &path, const QString &size, int seconds)
{
    return TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
}

void EditorWindow::paintAsPanel(QWidget *widget)
{
    // Starting from the widget's own palette keeps its other colours. Without the auto fill, a
    // plain child widget would not paint the Window colour.
    QPalette panel = widget->palette();
    panel.setColor(QPalette::Window, Palette::surfacePanel());
    panel.setColor(QPalette::WindowText, Palette::textPrimary());
    widget->setPalette(panel);
    widget->setAutoFillBackground(true);
}

// Defined here, where AppBootstrap and KadrelMainWindow are complete types: the header only
// declares them, and the unique_ptr members need the full types.
MainWindowFixture::MainWindowFixture() = default;

MainWindowFixture::~MainWindowFixture()
{
    close();
}

// Call close before opening again: the new bootstrap replaces the old one first, while the old
// window was built on it.
ReadyRootView *MainWindowFixture::open(const QString &clip)
{
    bootstrap = std::make_unique<AppBootstrap>(
        [](const auto &) {
            ToolLocatorCheck check;
            check.locator = MediaToolTestSupport::systemTools();
            return check;
        },
        [this](const ToolLocator &locator) {
            AppDependencies::Options options;
            options.configFolder = home.path();
            options.fileDialogs = &dialogs;
            options.makePlayerBackend = [this] {
                auto made = std::make_unique<FakePlayerBackend>();
                // Ownership goes to the caller; this raw pointer only lets tests reach the fake.
                player = made.get();
                return made;
            };
            return std::make_shared<AppDependencies>(locator, &delegate, std::move(options));
        });
    window = std::make_unique<KadrelMainWindow>(*bootstrap, delegate, &dialogs);
    // As the program does: a change of language reaches every window's widgets.
    QObject::connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, window.get(), [] {
        // sendEvent delivers at once, so one event on the stack serves each window. The connection
        // has the window as its context and ends with it.
        QEvent change(QEvent::LanguageChange);
        for (QWidget *top : QApplication::topLevelWidgets())
            QApplication::sendEvent(top, &change);
    });
    window->show();
    if (!AsyncTest::waitUntil([&] { return bootstrap->state().kind == BootstrapState::Kind::ready; }))
        return nullptr;
    // Queued before the trigger, because a panel with no answer waiting counts as cancelled.
    dialogs.openAnswers.append(clip);
    window->commands()->openVideoAction()->trigger();
    const VideoStore *video = dependencies().videoStore();
    if (!AsyncTest::waitUntil([&] {
            return window->readyView() && !window->readyView()->showsWelcome() && video->containerWidth() > 0;
        }))
        return nullptr;
    return window->readyView();
}

void MainWindowFixture::close()
{
    // Resetting an empty pointer does nothing, so the destructor may follow an earlier close. The
    // player belongs to the dependencies and would dangle if kept.
    window.reset();
    bootstrap.reset();
    player = nullptr;
}

AppDependencies &MainWindowFixture::dependencies() const
{
    // Needs a bootstrap that has reached the ready state; neither pointer is checked.
    return *bootstrap->state().dependencies;
}

// The old selection is read in the initialiser, before the body replaces it. Nested scopes must
// end in reverse order to bring back the first one.
ScopedLanguage::ScopedLanguage(const QString &language) : m_previous(LocalizationStore::shared().selection())
{
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
}

ScopedLanguage::~ScopedLanguage()
{
    LocalizationStore::shared().setSelection(m_previous);
}
