/*
 * Keeps a map, sorted by z-index, of dimmed backdrops that each hold one centred dialog. Setting a
 * layer swaps or drops its entry, then restacking raises the backdrops in key order, shows or
 * hides the whole stack and moves the focus to the top dialog. The stack has no layout of its own,
 * so an event filter on the parent follows its resizes and refits the stack and its backdrops. An
 * entry can outlive its widgets, so the guarded pointers are tested before use.
 */
#include "Views/Shared/DialogLayerStack.h"

#include "Desktop/ModalSurface.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Dims what lies beneath and keeps clicks from reaching it.
class Backdrop : public QWidget
{
public:
    Backdrop(QWidget *parent, std::function<void()> onClick, qreal dim)
        : QWidget(parent), m_onClick(std::move(onClick)), m_dim(std::clamp(dim, 0.0, 1.0))
    {
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
    }

    void setDim(qreal dim)
    {
        m_dim = std::clamp(dim, 0.0, 1.0);
        update();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted whatever the button, so a right click is swallowed too; only the left one runs
        // the callback.
        event->accept();
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor black(Qt::black);
        // The default dim of 72/255 gives black with an alpha of 72 out of 255.
        black.setAlphaF(float(m_dim));
        painter.fillRect(rect(), black);
    }

private:
    std::function<void()> m_onClick;
    qreal m_dim;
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
    // The filter reports later resizes only, so the present size is taken here.
    fitToParent();
}

void DialogLayerStack::setLayer(int zIndex, QWidget *dialog, std::function<void()> onBackdropClick, qreal dim)
{
    if (auto it = m_layers.find(zIndex); it != m_layers.end()) {
        if (it->dialog == dialog) {
            // The same dialog again: only its dim may change; the backdrop holds the dialog.
            if (it->dim != dim && it->backdrop) {
                it->dim = dim;
                static_cast<Backdrop *>(it->backdrop.data())->setDim(dim);
            }
            return;
        }
        // Hidden at once but deleted later, because this call may come from a click handler of
        // this backdrop or of its dialog, which must still exist when the handler returns. The old
        // dialog is the backdrop's child and goes with it.
        if (it->backdrop) {
            it->backdrop->hide();
            it->backdrop->deleteLater();
        }
        m_layers.erase(it);
    }
    if (dialog) {
        auto *backdrop = new Backdrop(this, std::move(onBackdropClick), dim);
        backdrop->setObjectName(QStringLiteral("dialogLayer%1").arg(zIndex));
        auto *grid = new QGridLayout(backdrop);
        // Adding the dialog to the backdrop's layout makes it the backdrop's child. The centre
        // alignment keeps it from being stretched over the whole backdrop.
        grid->addWidget(dialog, 0, 0, Qt::AlignCenter);
        backdrop->setGeometry(rect());
        ModalSurface::track(backdrop);
        m_layers.insert(zIndex, Layer{backdrop, dialog, dim});
        backdrop->show();
    }
    restack();
}

QWidget *DialogLayerStack::layer(int zIndex) const
{
    const auto it = m_layers.find(zIndex);
    return it == m_layers.end() ? nullptr : it->dialog.data();
}

std::optional<qreal> DialogLayerStack::dim(int zIndex) const
{
    const auto it = m_layers.find(zIndex);
    return it == m_layers.end() ? std::nullopt : std::optional<qreal>(it->dim);
}

QList<int> DialogLayerStack::shownLayers() const
{
    return m_layers.keys();
}

QWidget *DialogLayerStack::topBackdrop() const
{
    // The map is sorted by key, so its last entry is the highest z-index.
    return m_layers.isEmpty() ? nullptr : m_layers.last().backdrop.data();
}

void DialogLayerStack::restack()
{
    // Raised from the lowest z-index up, so the highest ends on top.
    for (const Layer &layer : std::as_const(m_layers)) {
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
    // The resize is only observed; the parent still handles it itself.
    return QWidget::eventFilter(watched, event);
}
