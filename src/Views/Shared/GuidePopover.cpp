#include "Views/Shared/GuidePopover.h"

#include "DesignSystem/CardShadowEffect.h"
#include "DesignSystem/Palette.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Distance kept from the window's edges.
constexpr int kWindowMargin = 6;

// Esc in an editable text field ends the editing; the guide does not take it.
bool isEditingText(const QObject *object)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(object))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(object))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(object) != nullptr;
}

bool isEscape(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

} // namespace

GuidePopover::GuidePopover(QWidget *content, QWidget *window)
    : QWidget(window)
    , m_content(content)
{
    // Presses on the panel end here instead of travelling on to the window
    // beneath, which would read them as a press outside.
    setAttribute(Qt::WA_NoMousePropagation);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(content);
    setArrowEdge(ArrowEdge::top);
    // Guides may float over the playing video: the shadow is drawn from the
    // card's shape, not by blurring the card again with every frame.
    setGraphicsEffect(new CardShadowEffect(cornerRadius, [this] { return std::optional(bodyRect()); }, this));
    hide();
}

GuidePopover::~GuidePopover()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

void GuidePopover::setArrowEdge(ArrowEdge edge)
{
    m_arrowEdge = edge;
    if (edge == ArrowEdge::top)
        layout()->setContentsMargins(0, arrowHeight, 0, 0);
    else
        layout()->setContentsMargins(0, 0, 0, arrowHeight);
    update();
}

QSize GuidePopover::preferredSize() const
{
    QSize size = layout()->sizeHint();
    if (layout()->hasHeightForWidth())
        size.setHeight(layout()->totalHeightForWidth(size.width()));
    return size;
}

void GuidePopover::placeAt(const QWidget *anchor)
{
    QWidget *window = parentWidget();
    if (!window || !anchor)
        return;
    const QPoint origin = window->isAncestorOf(anchor) ? anchor->mapTo(window, QPoint(0, 0))
                                                       : window->mapFromGlobal(anchor->mapToGlobal(QPoint(0, 0)));
    const QRect area(origin, anchor->size());

    setArrowEdge(ArrowEdge::top);
    QSize size = preferredSize();
    int y = area.bottom() + 1;
    if (y + size.height() > window->height() - kWindowMargin && area.top() - size.height() >= kWindowMargin) {
        setArrowEdge(ArrowEdge::bottom);
        size = preferredSize();
        y = area.top() - size.height();
    }
    const int maxX = std::max(kWindowMargin, window->width() - size.width() - kWindowMargin);
    const int x = std::clamp(area.center().x() - size.width() / 2, kWindowMargin, maxX);
    const int inset = cornerRadius + arrowWidth / 2;
    m_arrowX = std::clamp(area.center().x() - x, inset, std::max(inset, size.width() - inset));
    setGeometry(x, y, size.width(), size.height());
    raise();
    update();
}

QRectF GuidePopover::bodyRect() const
{
    const bool top = m_arrowEdge == ArrowEdge::top;
    return QRectF(rect()).adjusted(0.5, top ? arrowHeight + 0.5 : 0.5, -0.5, top ? -0.5 : -arrowHeight - 0.5);
}

void GuidePopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool top = m_arrowEdge == ArrowEdge::top;
    const QRectF body = bodyRect();
    QPainterPath path;
    path.addRoundedRect(body, cornerRadius, cornerRadius);
    QPainterPath arrow;
    const double half = arrowWidth / 2.0;
    if (top) {
        arrow.moveTo(m_arrowX - half, body.top() + 1);
        arrow.lineTo(m_arrowX, 0.5);
        arrow.lineTo(m_arrowX + half, body.top() + 1);
    } else {
        arrow.moveTo(m_arrowX - half, body.bottom() - 1);
        arrow.lineTo(m_arrowX, height() - 0.5);
        arrow.lineTo(m_arrowX + half, body.bottom() - 1);
    }
    arrow.closeSubpath();
    path = path.united(arrow);
    painter.fillPath(path, Palette::surfaceCard());
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawPath(path);
}

void GuidePopover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void GuidePopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
}

bool GuidePopover::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible() || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (widget != this && !isAncestorOf(widget))
            Q_EMIT closeRequested();
        return false;
    case QEvent::ShortcutOverride:
        // Claim Esc before a window shortcut can take it.
        if (isEscape(event) && widget->window() == window() && !isEditingText(window()->focusWidget())) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        // Judged by the window's focus widget, not by the receiver: a text
        // field passes an unused Esc on to its parents.
        if (isEscape(event) && widget->window() == window() && !isEditingText(window()->focusWidget())) {
            Q_EMIT closeRequested();
            return true;
        }
        return false;
    default:
        return false;
    }
}
