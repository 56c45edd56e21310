/*
 * Filters the key presses of the whole application while a window is attached and acts on Esc only
 * when that window is active. With an edit in progress the first Esc takes the focus away; the
 * next one finds no edit and closes the window.
 */
#include "Desktop/EscapeCloseController.h"

#include "Desktop/TextInputFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

EscapeCloseController::EscapeCloseController(QObject *parent)
    : QObject(parent)
{
}

EscapeCloseController::~EscapeCloseController()
{
    detach();
}

void EscapeCloseController::attach(QWidget *window)
{
    // Null goes on to detach(), so attaching null ends the watch.
    if (window && m_window == window)
        return;
    detach();
    m_window = window;
    if (m_window)
        qApp->installEventFilter(this);
}

void EscapeCloseController::detach()
{
    if (m_window)
        qApp->removeEventFilter(this);
    m_window = nullptr;
}

bool EscapeCloseController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != m_window)
        return false;
    // A dialog over the window (its modal child) handles Esc itself.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_window.data())
        return false;
    if (QApplication::activeWindow() != m_window)
        return false;
    // A window remembers its focus widget even when keyboard focus is elsewhere, hence the
    // hasFocus() test below.
    QWidget *focus = m_window->focusWidget();
    if (focus && focus->hasFocus() && TextInputFocus::isEditable(focus)) {
        focus->clearFocus();
        return true;
    }
    m_window->close();
    return true;
}
