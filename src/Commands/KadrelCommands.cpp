/*
 * Builds the menu bar once and from then on only updates its items. The constructor creates menus
 * and actions without text, wires each action to a callback or store, and ends with retranslate(),
 * which fills in the texts, and refresh(), which sets the enabled and checked states. Both the
 * states and most of the handlers ask focused() for the active window's values at the moment they
 * run, so no store pointer is kept between calls. An event filter on the window also carries the
 * quit key over to sheets that block it.
 */
#include "Commands/KadrelCommands.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Menu.h"
#include "Localization/L10nKeys/SubtitleActions.h"
#include "Localization/L10nKeys/Update.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Models/Update/UpdateStatus.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

KadrelCommands::KadrelCommands(QMenuBar *menuBar, Context context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{
    m_appMenu = menuBar->addMenu(QString());
    m_fileMenu = menuBar->addMenu(QString());
    m_editMenu = menuBar->addMenu(QString());
    m_viewMenu = menuBar->addMenu(QString());
    m_subtitleMenu = menuBar->addMenu(QString());
    m_helpMenu = menuBar->addMenu(QString());

    m_settings = m_appMenu->addAction(QString());
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Application-wide, so the key also works while another window of the program is active; the
    // default context would tie it to the menu bar's window.
    m_settings->setShortcutContext(Qt::ApplicationShortcut);
    // Without this Qt may guess a role from the item's text and, on macOS, move it to another
    // menu.
    m_settings->setMenuRole(QAction::NoRole);
    connect(m_settings, &QAction::triggered, this, [this] {
        if (m_context.openWindow)
            m_context.openWindow(AuxiliaryWindow::settingsId);
    });
    m_checkUpdates = m_appMenu->addAction(QString());
    connect(m_checkUpdates, &QAction::triggered, this, [this] {
        // Checked again because the enabled state dates from the last refresh(): a check may have
        // begun since, and a second one must not start on top of it.
        if (auto *update = focused().updateStore; update && !update->isChecking())
            update->checkManually();
    });
    m_appMenu->addSeparator();
    m_quit = m_appMenu->addAction(QString());
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quit, &QAction::triggered, this, [this] {
        if (m_context.quit)
            m_context.quit();
    });

    m_openVideo = m_fileMenu->addAction(QString());
    m_openVideo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_openVideo, &QAction::triggered, this, [this] {
        if (auto *video = focused().videoStore)
            video->selectVideoFile();
    });

    m_undo = m_editMenu->addAction(QString());
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undo, &QAction::triggered, this, [this] {
        if (auto *cut = focused().cutPointStore)
            cut->undoCutPoint();
    });
    m_redo = m_editMenu->addAction(QString());
    m_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(m_redo, &QAction::triggered, this, [this] {
        if (auto *cut = focused().cutPointStore)
            cut->redoCutPoint();
    });

    // The window the menu bar belongs to goes full screen; F11 as on other Linux applications.
    m_window = menuBar->window();
    m_fullScreen = m_viewMenu->addAction(QString());
    m_fullScreen->setCheckable(true);
    m_fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    // Listens to triggered, not toggled: refresh() calls setChecked(), which emits toggled but not
    // triggered, so following the window's state never changes that state in turn.
    connect(m_fullScreen, &QAction::triggered, this, [this](bool checked) {
        if (!m_window)
            return;
        const Qt::WindowStates state = m_window->windowState();
        // Only the full-screen flag is changed. A maximized window goes from Maximized to
        // Maximized plus FullScreen and back to Maximized, instead of dropping to its normal size.
        m_window->setWindowState(checked ? (state | Qt::WindowFullScreen) : (state & ~Qt::WindowFullScreen));
    });
    m_viewMenu->addSeparator();
    m_showWaveform = m_viewMenu->addAction(QString());
    m_showWaveform->setCheckable(true);
    connect(m_showWaveform, &QAction::triggered, this, [this](bool checked) {
        if (auto *video = focused().videoStore)
            video->setWaveVisible(checked);
        // Qt has already flipped the tick by now. Reading it back from the store undoes that when
        // no video store was there to take the change.
        refresh();
    });

    m_rerecognize = m_subtitleMenu->addAction(QString());
    connect(m_rerecognize, &QAction::triggered, this, [this] {
        // A copy, so the callback stays alive while it runs even if the window publishes other
        // values in the meantime. Both the flag and the function are tested, as either can be
        // unset by itself.
        const auto actions = focused().subtitleMenuActions;
        if (actions && actions->canRerecognize && actions->rerecognize)
            actions->rerecognize();
    });
    m_reload = m_subtitleMenu->addAction(QString());
    connect(m_reload, &QAction::triggered, this, [this] {
        const auto actions = focused().subtitleMenuActions;
        if (actions && actions->canReload && actions->reload)
            actions->reload();
    });

    m_tutorial = m_helpMenu->addAction(QString());
    connect(m_tutorial, &QAction::triggered, this, [this] {
        if (const auto open = focused().openTutorial)
            open();
    });
    m_shortcuts = m_helpMenu->addAction(QString());
    m_shortcuts->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question));
    connect(m_shortcuts, &QAction::triggered, this, [this] {
        if (const auto open = focused().openHelp)
            open();
    });

    // States are derived just before a menu is seen, so the stores need not report each change to
    // this class.
    for (QMenu *menu : {m_appMenu, m_fileMenu, m_editMenu, m_viewMenu, m_subtitleMenu, m_helpMenu})
        connect(menu, &QMenu::aboutToShow, this, &KadrelCommands::refresh);
    // Keys work without opening a menu, so the states must also follow the active window; a
    // disabled action ignores its shortcut.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &KadrelCommands::refresh);
    if (m_window)
        m_window->installEventFilter(this);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &KadrelCommands::retranslate);
    // Has to come after all menus and actions exist, since it uses each of them without a null
    // check.
    retranslate();
    refresh();
}

bool KadrelCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A window-modal sheet (the batch window, an export sheet) blocks the main
    // window and so its menu bar, which is where the quit key lives. Bound to
    // the sheet as well, the key keeps working there, as the system's quit
    // does over a sheet; an application-modal alert still keeps it out.
    if (watched == m_window && event->type() == QEvent::WindowBlocked) {
        // The blocked event is sent to the main window and does not name the blocker, so the sheet
        // is looked up here. The test on its actions keeps a sheet that blocks the window
        // repeatedly from being given the action again.
        QWidget *sheet = QApplication::activeModalWidget();
        if (sheet && sheet->windowModality() == Qt::WindowModal && !sheet->actions().contains(m_quit))
            sheet->addAction(m_quit);
    }
    // The event is only observed; the window still handles it as usual.
    return QObject::eventFilter(watched, event);
}

FocusedValues KadrelCommands::focused() const
{
    // With no supplier set, the empty values disable every item that depends on a window.
    return m_context.focusedValues ? m_context.focusedValues() : FocusedValues{};
}

void KadrelCommands::refresh()
{
    // One snapshot for the whole pass, so all items describe the same window.
    const FocusedValues values = focused();
    m_settings->setEnabled(true);
    // A build without update feeds says so in the item itself.
    const bool unconfigured = values.updateStore && !values.updateStore->isConfigured();
    // Three cases: a store without feeds shows the "not configured" text and is disabled; a
    // configured store shows the normal text and is enabled unless it is checking; no store at all
    // shows the normal text, disabled.
    m_checkUpdates->setText(L10n::text(unconfigured ? L10nKeys::Update::errorNotConfigured : L10nKeys::Menu::checkUpdates));
    m_checkUpdates->setEnabled(values.updateStore && !unconfigured && !values.updateStore->isChecking());
    m_openVideo->setEnabled(values.videoStore != nullptr);
    m_undo->setEnabled(values.cutPointStore != nullptr);
    m_redo->setEnabled(values.cutPointStore != nullptr);
    m_showWaveform->setEnabled(values.videoStore && values.videoStore->hasWaveformSamples());
    // The tick is independent of the enabled state: a waveform switched on stays ticked while
    // there are no samples to show.
    m_showWaveform->setChecked(values.videoStore && values.videoStore->isWaveVisible());
    m_fullScreen->setChecked(m_window && m_window->isFullScreen());
    m_rerecognize->setEnabled(values.subtitleMenuActions && values.subtitleMenuActions->canRerecognize);
    m_reload->setEnabled(values.subtitleMenuActions && values.subtitleMenuActions->canReload);
    m_tutorial->setEnabled(bool(values.openTutorial));
    m_shortcuts->setEnabled(bool(values.openHelp));
}

void KadrelCommands::retranslate()
{
    // The program's name is not translated; the ampersand makes K the menu's Alt key.
    m_appMenu->setTitle(QStringLiteral("&Kadrel"));
    // On macOS the system names these; here the language packs do.
    m_fileMenu->setTitle(L10n::text(L10nPlatformKeys::Menu::file));
    m_editMenu->setTitle(L10n::text(L10nPlatformKeys::Menu::edit));
    m_viewMenu->setTitle(L10n::text(L10nPlatformKeys::Menu::view));
    m_helpMenu->setTitle(L10n::text(L10nPlatformKeys::Menu::help));
    m_subtitleMenu->setTitle(L10n::text(L10nKeys::Menu::subtitle));
    m_settings->setText(L10n::text(L10nKeys::Menu::settings));
    m_quit->setText(L10n::text(L10nPlatformKeys::Menu::quit));
    m_fullScreen->setText(L10n::text(L10nPlatformKeys::Menu::fullScreen));
    m_openVideo->setText(L10n::text(L10nKeys::Menu::openVideo));
    m_undo->setText(L10n::text(L10nKeys::Menu::undo));
    m_redo->setText(L10n::text(L10nKeys::Menu::redo));
    m_showWaveform->setText(L10n::text(L10nKeys::Menu::showWaveform));
    m_rerecognize->setText(L10n::text(L10nKeys::SubtitleActions::rerecognize));
    m_reload->setText(L10n::text(L10nKeys::SubtitleActions::reload));
    m_tutorial->setText(L10n::text(L10nKeys::Menu::tutorial));
    m_shortcuts->setText(L10n::text(L10nKeys::Menu::shortcuts));
    refresh(); // the update item's text depends on the focused values
}
