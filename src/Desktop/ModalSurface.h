#pragma once

#include <functional>

class QObject;
class QWidget;

// In-window dialogs and sheets: overlays drawn inside a window rather than
// separate windows. A layer registered here counts as a modal surface of its
// window while it is visible, so the main window's keyboard shortcuts stand
// back and the layer's own controls get the keys (Space, Return, Esc).
// Separate modal windows (QDialog, QMessageBox) need no registration.
namespace ModalSurface {

// Registers `layer` for as long as it exists; registering twice does nothing.
void track(QWidget *layer);
// A registered layer is visible in `window`.
bool isShownIn(const QWidget *window);
// Calls `onChange` whenever a registered layer is shown, hidden or destroyed
// (a destroyed one is reported on the event loop's next turn, when it no
// longer counts), for as long as `context` exists. Things laid over a window
// by themselves, such as the first-run guide bubbles, use it to stand back
// beneath a dialog's dimmed backdrop.
void observe(QObject *context, std::function<void()> onChange);

} // namespace ModalSurface
