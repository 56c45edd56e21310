#include "Desktop/KeyboardManager.h"

#include "Foundation/AppLog.h"
#include "Foundation/KeyEventCapture.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Desktop/ModalSurface.h"
#include "Desktop/TextInputFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Keys that only change the modifiers; they are no presses of their own.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// `window` is `ancestor`, or a window whose chain of parent windows reaches it.
bool belongsTo(const QWidget *window, const QWidget *ancestor)
{
    for (const QWidget *w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w == ancestor)
            return true;
    }
    return false;
}

// A visible modal window blocks `window`: an application-modal one, or one
// that is modal for `window` (a sheet or dialog opened on it).
bool isBlockedByModal(const QWidget *window)
{
    if (!QApplication::activeModalWidget())
        return false; // no modal window anywhere
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        if (top->windowModality() == Qt::ApplicationModal)
            return true;
        if (top->windowModality() == Qt::WindowModal && top->parentWidget() &&
            belongsTo(window, top->parentWidget()->window()))
            return true;
    }
    return false;
}

// A dialog or sheet is open on `window` (modal or not), or an in-window dialog is shown in it.
bool hasAttachedSheet(const QWidget *window)
{
    if (ModalSurface::isShownIn(window))
        return true;
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || !top->parentWidget())
            continue;
        const Qt::WindowType type = top->windowType();
        if ((type == Qt::Dialog || type == Qt::Sheet) && top->parentWidget()->window() == window)
            return true;
    }
    return false;
}

} // namespace

KeyboardManager::KeyboardManager(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                                 ToastStore *toastStore, KeyEventCapture *capture, QObject *parent)
    : QObject(parent),
      m_dispatcher(videoStore, cutPointStore, configStore, toastStore,
                   capture ? capture : &KeyEventCapture::shared())
{
}

KeyboardManager::~KeyboardManager()
{
    stop();
}

void KeyboardManager::start()
{
    if (m_listening || !qApp)
        return;
    qApp->installEventFilter(this);
    m_listening = true;
    qCInfo(AppLog::general) << "KeyboardManager started";
}

void KeyboardManager::stop()
{
    if (!m_listening)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    m_listening = false;
    qCInfo(AppLog::general) << "KeyboardManager stopped";
}

KeyPress KeyboardManager::keyPress(const QKeyEvent &event)
{
    KeyPress press;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier)
        press.modifiers |= KeyPress::shift;
    if (modifiers & Qt::ControlModifier)
        press.modifiers |= KeyPress::command;
    if (modifiers & Qt::AltModifier)
        press.modifiers |= KeyPress::option;
    if (modifiers & Qt::MetaModifier)
        press.modifiers |= KeyPress::super;

    // key() is the character of the key with Shift applied and the other
    // modifiers ignored (Key_Z for Shift+Z and Ctrl+Z alike, '!' for Shift+1).
    const int key = event.key();
    if (key == Qt::Key_Escape)
        press.text = QString(QChar(KeyPress::escapeCharacter));
    else if (key == Qt::Key_Space)
        press.text = QStringLiteral(" ");
    else if (key > 0x20 && key < Qt::Key_Escape) {
        const char32_t code = char32_t(key);
        press.text = QString::fromUcs4(&code, 1).toLower();
    }
    return press;
}

bool KeyboardManager::actsFor(const QWidget *target)
{
    const QWidget *window = target ? target->window() : nullptr;
    if (!window)
        return false;
    // The auxiliary windows keep their own keyboard navigation.
    if (AuxiliaryWindow::isAuxiliary(window))
        return false;
    // Dialogs, pop-ups and tool windows handle their keys themselves.
    if (window->windowType() != Qt::Window || QApplication::activePopupWidget())
        return false;
    if (isBlockedByModal(window) || ModalSurface::isShownIn(window))
        return false;
    return !TextInputFocus::isTextInputFocused();
}

bool KeyboardManager::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (isModifierKey(key->key()) || !actsFor(static_cast<QWidget *>(watched)))
        return false;

    const KeyPress press = keyPress(*key);
    ShortcutDispatcher::Context context;
    if (press.text == QString(QChar(KeyPress::escapeCharacter)))
        context.sheetAttached = hasAttachedSheet(static_cast<QWidget *>(watched)->window());

    if (type == QEvent::ShortcutOverride) {
        // Claim the keys that act ahead of any application shortcut on the
        // same key; the press then arrives here and acts. Keys merely
        // swallowed stay free for shortcuts such as F11.
        if (m_dispatcher.decide(press, context).acts()) {
            event->accept();
            return true;
        }
        return false;
    }
    if (m_dispatcher.handle(press, context)) {
        event->accept();
        return true;
    }
    return false;
}
