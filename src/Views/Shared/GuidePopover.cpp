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
    const auto inWindow = [window](const QWidget *w) {
        const QPoint origin = window->isAncestorOf(w) ? w->mapTo(window, QPoint(0, 0))
                                                      : window->mapFromGlobal(w->mapToGlobal(QPoint(0, 0)));
        return QRect(origin, w->size());
    };
    const QRect area = inWindow(anchor);
    const QRect inside = window->rect().adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
    // The card stays over the part of the window its area belongs to (the
    // stage for the waveform and quick-cut areas), so that it never lies over
    // the controls beyond it, which the user is about to press.
    const QWidget *container = anchor->parentWidget();
    const QRect bounds = container && container != window ? inWindow(container).intersected(inside) : inside;

    setArrowEdge(ArrowEdge::top);
    const QSize belowSize = preferredSize();
    setArrowEdge(ArrowEdge::bottom);
    const QSize aboveSize = preferredSize();
    const int below = area.bottom() + 1;
    const int above = area.top() - aboveSize.height();
    const auto fits = [](const QRect &within, int top, int height) {
        return top >= within.top() && top + height <= within.bottom() + 1;
    };
    bool onTop;
    if (fits(bounds, below, belowSize.height()))
        onTop = true;
    else if (fits(bounds, above, aboveSize.height()))
        onTop = false;
    else // no room inside its part: the window decides, below first
        onTop = below + belowSize.height() <= inside.bottom() + 1 || above < inside.top();
    setArrowEdge(onTop ? ArrowEdge::top : ArrowEdge::bottom);
    const QSize size = onTop ? belowSize : aboveSize;
    const int y = onTop ? below : above;
    const QRect across = bounds.width() >= size.width() ? bounds : inside;
    const int maxX = std::max(across.left(), across.right() + 1 - size.width());
    const int x = std::clamp(area.center().x() - size.width() / 2, across.left(), maxX);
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
