#pragma once

#include "App/ShortcutDispatcher.h"
#include "Foundation/KeyboardControl.h"
#include "Foundation/KeyPress.h"

#include <QObject>

class ConfigStore;
class CutPointStore;
class KeyEventCapture;
class QKeyEvent;
class QWidget;
class ToastStore;
class VideoStore;

// The keyboard control of the main window: one application-wide filter of
// key presses that hands each press in a main window to the shortcut
// dispatcher (capture handlers, fixed keys, configurable slots), which either
// acts and consumes it or passes it on unchanged.
//
// Shortcuts stand back entirely, leaving every key to the focused control,
// while the user types in an editable text control; in the settings, help,
// tutorial and guide windows and their dialogs, which keep their normal
// keyboard navigation; in any dialog, pop-up menu or pop-over; and while a
// modal dialog, a sheet or an in-window dialog (ModalSurface) covers the
// main window. Presses of a modifier key alone always pass.
//
// Ctrl plays the part of Command: Ctrl+F/D and Shift+Ctrl+F/D mark segments,
// a Ctrl combination bound to a slot fires it, every other one reaches the
// menus. Interface thread only.
class KeyboardManager : public QObject, public KeyboardControl
{
    Q_OBJECT

public:
    // `capture` null: the shared KeyEventCapture.
    KeyboardManager(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                    ToastStore *toastStore, KeyEventCapture *capture = nullptr, QObject *parent = nullptr);
    ~KeyboardManager() override;

    void start() override;
    void stop() override;
    bool isListening() const override { return m_listening; }

    // The press as the dispatcher sees it: Ctrl as Command, Meta as Super,
    // Alt as Option; the key's character in lower case.
    static KeyPress keyPress(const QKeyEvent &event);
    // Whether shortcuts may act on a press received by `target`.
    static bool actsFor(const QWidget *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShortcutDispatcher m_dispatcher;
    bool m_listening = false;
};
