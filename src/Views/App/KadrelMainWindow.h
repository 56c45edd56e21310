#pragma once

#include "Commands/FocusedValues.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

class AppBootstrap;
class AppDelegate;
class AuxiliaryWindows;
class FileDialogService;
class KadrelCommands;
class QStackedWidget;
class ReadyRootView;
class ToolVersionAlert;

// The main window: its content follows the start-up state (checking, setup,
// failure, ready) and, once ready, shows the version alert when one is due.
// The close button goes through the quit guard, and closing the window ends
// the application. F11 toggles full screen.


class KadrelMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    KadrelMainWindow(AppBootstrap &bootstrap, AppDelegate &delegate, FileDialogService *dialogs,
                     QWidget *parent = nullptr);
    ~KadrelMainWindow() override;

    AuxiliaryWindows *auxiliaryWindows() const { return m_auxiliary; }
    KadrelCommands *commands() const { return m_commands; }
    // What this window offers the menu bar while it is the active window.
    FocusedValues focusedValues() const;
    // The page shown now.
    QWidget *currentPage() const;
    ReadyRootView *readyView() const;
    ToolVersionAlert *versionAlert() const;

    // The Subtitle menu's re-recognition: the readiness check first, then a
    // confirmation when points of interest would be replaced.
    void requestSubtitleRerecognition();
    QMessageBox *replaceConfirmation() const { return m_replaceConfirmation; }

    // For tests: the menu reads the published values whether or not the window is active.
    void setAlwaysPublishForTesting(bool always) { m_alwaysPublish = always; }

Q_SIGNALS:
    // The page changed (after the state changed).
    void pageChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showState();
    void showVersionAlertIfDue();
    void runCheck();
    void quit();

    AppBootstrap &m_bootstrap;
    AppDelegate &m_delegate;
    FileDialogService *m_dialogs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPointer<QWidget> m_page;
    QPointer<ReadyRootView> m_ready;
    QPointer<ToolVersionAlert> m_alert;
    AuxiliaryWindows *m_auxiliary = nullptr;
    KadrelCommands *m_commands = nullptr;
    bool m_alwaysPublish = false;
    QPointer<QMessageBox> m_replaceConfirmation;
};
