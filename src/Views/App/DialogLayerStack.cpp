/*
 * Stacks dialogs over the parent widget, each centred on its own dimming backdrop and keyed by
 * z-index. setLayer() adds, replaces or removes one layer, then restack() puts the backdrops in
 * order, shows or hides the whole stack and moves the focus to the top. An event filter on the
 * parent keeps the stack and its backdrops at the parent's size.
 */
#include "Views/App/DialogLayerStack.h"

#include "Platform/Widgets/ModalSurface.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Dims what lies beneath and keeps clicks from reaching it.
class Backdrop : public QWidget
{
public:
    Backdrop(QWidget *parent, std::function<void()> onClick) : QWidget(parent), m_onClick(std::move(onClick))
    {
        // Without this, mouse events the backdrop doesn't accept would travel on to its parent
        // widgets.
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Presses of every button are swallowed, but only the left one runs the callback.
        event->accept();
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Black at alpha 72 of 255, about 28% opaque.
        painter.fillRect(rect(), QColor(0, 0, 0, 72));
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

DialogLayerStack::DialogLayerStack(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dialogLayers"));
    // Empty, it lets everything through; it is hidden until a layer shows.
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    if (parent)
        parent->installEventFilter(this);
    fitToParent();
}

void DialogLayerStack::setLayer(int zIndex, QWidget *dialog, std::function<void()> onBackdropClick)
{
    if (auto it = m_layers.find(zIndex); it != m_layers.end()) {
        // Setting the same dialog again keeps the layer and its first click callback; the new
        // callback is dropped.
        if (it->dialog == dialog)
            return;
        if (it->backdrop) {
            it->backdrop->hide();
            // The dialog is a child of its backdrop and is deleted with it, so a caller must not
            // reuse a dialog after its layer is replaced or removed.
            it->backdrop->deleteLater();
        }
        m_layers.erase(it);
    }
    // A null dialog skips this block, which leaves the layer removed.
    if (dialog) {
        auto *backdrop = new Backdrop(this, std::move(onBackdropClick));
        backdrop->setObjectName(QStringLiteral("dialogLayer%1").arg(zIndex));
        auto *grid = new QGridLayout(backdrop);
        // Adding the dialog to the grid makes the backdrop its parent.
        grid->addWidget(dialog, 0, 0, Qt::AlignCenter);
        backdrop->setGeometry(rect());
        ModalSurface::track(backdrop);
        m_layers.insert(zIndex, Layer{backdrop, dialog});
        backdrop->show();
    }
    restack();
}

QWidget *DialogLayerStack::layer(int zIndex) const
{
    const auto it = m_layers.find(zIndex);
    // Also null when the layer exists but its dialog has been destroyed.
    return it == m_layers.end() ? nullptr : it->dialog.data();
}

QList<int> DialogLayerStack::shownLayers() const
{
    return m_layers.keys();
}

QWidget *DialogLayerStack::topBackdrop() const
{
    return m_layers.isEmpty() ? nullptr : m_layers.last().backdrop.data();
}

void DialogLayerStack::restack()
{
    // Raised from the lowest z-index up, so the highest ends on top.
    for (const Layer &layer : std::as_const(m_layers)) {
        // With layers 10 and 20, 10 is raised first and 20 then goes above it.
        if (layer.backdrop)
            layer.backdrop->raise();
    }
    setVisible(!m_layers.isEmpty());
    if (m_layers.isEmpty())
        return;
    raise();
    if (QWidget *top = topBackdrop()) {
        // The top dialog gets the keys; its own first control takes them.
        if (QWidget *dialog = m_layers.last().dialog)
            dialog->setFocus(Qt::OtherFocusReason);
        else
            top->setFocus(Qt::OtherFocusReason);
    }
}

void DialogLayerStack::fitToParent()
{
    if (!parentWidget())
        return;
    // The parent's rect() starts at 0,0, which matches the child coordinates setGeometry()
    // expects.
    setGeometry(parentWidget()->rect());
    for (const Layer &layer : std::as_const(m_layers)) {
        if (layer.backdrop)
            layer.backdrop->setGeometry(rect());
    }
}

bool DialogLayerStack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToParent();
    // The resize is only observed, so the parent still handles it.
    return QWidget::eventFilter(watched, event);
}
