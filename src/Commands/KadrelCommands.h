#pragma once

#include "Commands/FocusedValues.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The menu bar: settings, update check and quit; open video; undo and redo;
// full screen and the waveform toggle; the Subtitle menu; tutorial and shortcut help. Items
// that act on the open video read what the active main window publishes
// (FocusedValues) and are disabled while it publishes nothing, e.g. while
// another window is in front or before the start-up check is ready. The
// enabled states are derived afresh whenever a menu opens, the active window
// changes or refresh() is called; a shortcut re-checks before acting.
class KadrelCommands : public QObject
{
    Q_OBJECT

public:
    struct Context {
        // Opens an auxiliary window by id.
        std::function<void(const QString &id)> openWindow;
        // What the active main window publishes now (empty when none is active).
        std::function<FocusedValues()> focusedValues;
        // A request to quit (goes through the quit guard).
        std::function<void()> quit;
    };

    KadrelCommands(QMenuBar *menuBar, Context context, QObject *parent = nullptr);

    // Derives the enabled and checked states again.
    void refresh();

    QAction *settingsAction() const { return m_settings; }
    QAction *checkUpdatesAction() const { return m_checkUpdates; }
    QAction *quitAction() const { return m_quit; }
    QAction *openVideoAction() const { return m_openVideo; }
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }
    QAction *fullScreenAction() const { return m_fullScreen; }
    QAction *showWaveformAction() const { return m_showWaveform; }
    QAction *rerecognizeAction() const { return m_rerecognize; }
    QAction *reloadAction() const { return m_reload; }
    QAction *tutorialAction() const { return m_tutorial; }
    QAction *shortcutsAction() const { return m_shortcuts; }
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *editMenu() const { return m_editMenu; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    FocusedValues focused() const;

    Context m_context;
    QMenu *m_appMenu = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_subtitleMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_checkUpdates = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_openVideo = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QPointer<QWidget> m_window;
    QAction *m_fullScreen = nullptr;
    QAction *m_showWaveform = nullptr;
    QAction *m_rerecognize = nullptr;
    QAction *m_reload = nullptr;
    QAction *m_tutorial = nullptr;
    QAction *m_shortcuts = nullptr;
};
