#include "Views/Shared/GuidePopover.h"

#include "DesignSystem/CardShadowEffect.h"
#include "DesignSystem/Palette.h"
#include "Views/Shared/GuidePlacement.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Distance kept from the window's edges.
constexpr int kWindowMargin = 6;
// The narrowest the content is made where a panel of its own width finds no
// room: narrower, the gesture details wrap to too many lines.
constexpr int kNarrowestContent = 240;
constexpr int kNarrowingStep = 20;
// The dynamic property that marks a control kept clear.
constexpr char kKeptClearProperty[] = "guidePopoverKeepsClear";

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
    , m_contentWidth(content->sizeHint().width())
    , m_contentHint(content->sizeHint())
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
    layout()->setContentsMargins(edge == ArrowEdge::left ? arrowHeight : 0, edge == ArrowEdge::top ? arrowHeight : 0,
                                 edge == ArrowEdge::right ? arrowHeight : 0,
                                 edge == ArrowEdge::bottom ? arrowHeight : 0);
    update();
}

QSize GuidePopover::preferredSize() const
{
    QSize size = layout()->sizeHint();
    if (layout()->hasHeightForWidth())
        size.setHeight(layout()->totalHeightForWidth(size.width()));
    return size;
}

void GuidePopover::keepClear(QWidget *control)
{
    if (control)
        control->setProperty(kKeptClearProperty, true);
}

bool GuidePopover::isKeptClear(const QWidget *widget)
{
    return widget && widget->property(kKeptClearProperty).toBool();
}

QList<QRect> GuidePopover::keptClearRects() const
{
    QWidget *window = parentWidget();
    QList<QRect> rects;
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        if (isKeptClear(control) && control->isVisible())
            rects << QRect(control->mapTo(window, QPoint(0, 0)), control->size());
    }
    return rects;
}

void GuidePopover::placeAt(const QWidget *anchor)
{
    QWidget *window = parentWidget();
    m_anchor = anchor;
    if (!window || !anchor)
        return;
    // The content's own width, measured again when it asks for another size
    // (what its layout asks for, whatever width it is held at now).
    if (const QSize hint = m_content->sizeHint(); hint != m_contentHint) {
        m_contentHint = hint;
        m_contentWidth = hint.width();
    }
    const QPoint origin = window->isAncestorOf(anchor) ? anchor->mapTo(window, QPoint(0, 0))
                                                       : window->mapFromGlobal(anchor->mapToGlobal(QPoint(0, 0)));
    const QRect area(origin, anchor->size());
    const QRect inside = window->rect().adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
    const auto edgeFacing = [](GuidePlacement::Side side) {
        switch (side) {
        case GuidePlacement::Side::below:
            return ArrowEdge::top;
        case GuidePlacement::Side::above:
            return ArrowEdge::bottom;
        case GuidePlacement::Side::right:
            return ArrowEdge::left;
        case GuidePlacement::Side::left:
            return ArrowEdge::right;
        }
        return ArrowEdge::top;
    };
    GuidePlacement::Card card;
    card.sizeFor = [this, &edgeFacing](GuidePlacement::Side side, int width) {
        setArrowEdge(edgeFacing(side));
        m_content->setFixedWidth(width);
        return preferredSize();
    };
    for (int width = m_contentWidth; width > kNarrowestContent; width -= kNarrowingStep)
        card.widths << width;
    card.widths << std::min(m_contentWidth, kNarrowestContent);
    card.arrowInset = cornerRadius + arrowWidth / 2;
    const GuidePlacement::Result place = GuidePlacement::choose(area, inside, keptClearRects(), card);
    m_content->setFixedWidth(place.width);
    setArrowEdge(edgeFacing(place.side));
    m_arrowAt = place.arrowAt;
    setGeometry(place.rect);
    raise();
    update();
}

void GuidePopover::schedulePlacement()
{
    if (m_placementQueued)
        return;
    m_placementQueued = true;
    // Once the layouts have settled.
    QTimer::singleShot(0, this, [this] {
        m_placementQueued = false;
        if (isVisible() && m_anchor)
            placeAt(m_anchor);
    });
}

bool GuidePopover::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The content asks for another size while shown (its texts or fonts
    // changed): it is placed again at its new width. Its own placement,
    // which holds it at one width after another, changes no such request.
    if (event->type() == QEvent::LayoutRequest && isVisible() && m_content->sizeHint() != m_contentHint)
        schedulePlacement();
    return handled;
}

QRectF GuidePopover::bodyRect() const
{
    const double h = arrowHeight;
    return QRectF(rect()).adjusted(m_arrowEdge == ArrowEdge::left ? h + 0.5 : 0.5,
                                   m_arrowEdge == ArrowEdge::top ? h + 0.5 : 0.5,
                                   m_arrowEdge == ArrowEdge::right ? -h - 0.5 : -0.5,
                                   m_arrowEdge == ArrowEdge::bottom ? -h - 0.5 : -0.5);
}

void GuidePopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    QPainterPath path;
    path.addRoundedRect(body, cornerRadius, cornerRadius);
    QPainterPath arrow;
    const double half = arrowWidth / 2.0;
    const double at = m_arrowAt;
    switch (m_arrowEdge) {
    case ArrowEdge::top:
        arrow.moveTo(at - half, body.top() + 1);
        arrow.lineTo(at, 0.5);
        arrow.lineTo(at + half, body.top() + 1);
        break;
    case ArrowEdge::bottom:
        arrow.moveTo(at - half, body.bottom() - 1);
        arrow.lineTo(at, height() - 0.5);
        arrow.lineTo(at + half, body.bottom() - 1);
        break;
    case ArrowEdge::left:
        arrow.moveTo(body.left() + 1, at - half);
        arrow.lineTo(0.5, at);
        arrow.lineTo(body.left() + 1, at + half);
        break;
    case ArrowEdge::right:
        arrow.moveTo(body.right() - 1, at - half);
        arrow.lineTo(width() - 0.5, at);
        arrow.lineTo(body.right() - 1, at + half);
        break;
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
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // A control kept clear came, went or moved: the panel may now lie over it.
        if (isKeptClear(widget) && widget->window() == window())
            schedulePlacement();
        return false;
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
