/*
 * Once started, sees left and right presses before their targets do and compares the position with
 * the field being edited in the same window. A press outside takes the focus away, which ends the
 * edit. Composite fields carry a dynamic property that editingRegion() looks for while climbing
 * from the focused control.
 */
#include "Desktop/FocusDismissMonitor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace {
constexpr char fieldProperty[] = "kadrel.focusDismiss.field";
} // namespace

FocusDismissMonitor &FocusDismissMonitor::shared()
{
    // Created on first use and not deleted, so no destructor runs after the application object is
    // gone.
    static FocusDismissMonitor *instance = new FocusDismissMonitor();
    return *instance;
}

void FocusDismissMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    qApp->installEventFilter(this);
}

QWidget *FocusDismissMonitor::editingRegion(QWidget *window)
{
    if (!window)
        return nullptr;
    QWidget *focus = window->focusWidget();
    if (!focus || focus->window() != window || !focus->hasFocus())
        return nullptr;
    QWidget *control = nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(focus); line && !line->isReadOnly()) {
        // The line edit inside a spin box edits on behalf of the spin box.
        auto *spin = qobject_cast<QAbstractSpinBox *>(line->parentWidget());
        control = spin ? static_cast<QWidget *>(spin) : line;
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus); spin && !spin->isReadOnly()) {
        control = spin;
    }
    // The field the control belongs to, when one encloses it.
    for (QWidget *w = control ? control->parentWidget() : nullptr; w && w != window; w = w->parentWidget()) {
        // The climb starts just above the control, so the innermost marked ancestor wins; without
        // one the control itself is the region.
        if (w->property(fieldProperty).toBool())
            return w;
    }
    return control;
}

void FocusDismissMonitor::markField(QWidget *field)
{
    if (field)
        field->setProperty(fieldProperty, true);
}

bool FocusDismissMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
        return false;
    // An application-wide filter also sees events sent to objects that are not widgets, such as
    // window handles.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target)
        return false;
    QWidget *window = target->window();
    QWidget *region = editingRegion(window);
    if (!region)
        return false;
    // A region at (100, 50) of size 200 by 30 grows to cover x 98 to 301 and y 48 to 81.
    const QRect rect = QRect(region->mapTo(window, QPoint(0, 0)), region->size()).adjusted(-2, -2, 2, 2);
    const QPoint click = target->mapTo(window, mouse->position().toPoint());
    if (!rect.contains(click)) {
        if (QWidget *focus = window->focusWidget())
            focus->clearFocus();
    }
    return false;
}
