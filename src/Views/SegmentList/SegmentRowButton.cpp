/*
 * Draws the small controls of a segment row and serves them as live widgets. All drawing sits in
 * the static paint(), which needs nothing but a look, a hover amount and the enabled state, so it
 * works with or without a widget behind it. A widget keeps its look and a hover animator: enter
 * and leave start the animation, each new value schedules an update, and paintEvent() passes the
 * current value to paint().
 */
#include "Views/SegmentList/SegmentRowButton.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Views/SegmentList/SegmentRowLayout.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The ends return the given colours untouched, which also holds the amount within 0 to 1.
QColor mix(const QColor &a, const QColor &b, double t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The inset colour's own alpha is scaled by hover, so the background grows from nothing to the
// palette's strength.
void fillHover(QPainter &p, const QRectF &rect, double hover)
{
    if (hover <= 0)
        return;
    QPainterPath shape;
    shape.addRoundedRect(rect, 4, 4);
    p.fillPath(shape, Palette::withOpacity(Palette::surfaceInset(), Palette::surfaceInset().alphaF() * hover));
}

} // namespace

// The animator is a child of the button and goes away with it. Without focus, a click on a button
// leaves the keyboard focus where it was.
SegmentRowButton::SegmentRowButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_hover(new MotionAnimator(this))
{
    m_look.kind = kind;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    connect(m_hover, &MotionAnimator::valueChanged, this, qOverload<>(&QWidget::update));
}

// Replaces the kind as well, so the look must carry the kind this button is meant to have.
void SegmentRowButton::setLook(const Look &look)
{
    m_look = look;
    update();
}

// Kinds that draw text give an empty string. The group's plus is returned here, but paint() draws
// it by its own literal at a smaller size.
QString SegmentRowButton::symbol(const Look &look)
{
    switch (look.kind) {
    case Kind::restore:
        return QStringLiteral("arrow.uturn.backward");
    case Kind::discard:
        return QStringLiteral("nosign");
    case Kind::exportVideo:
        return look.exported ? QStringLiteral("film.fill") : QStringLiteral("film");
    case Kind::exportAudio:
        return look.exported ? QStringLiteral("waveform.circle.fill") : QStringLiteral("waveform");
    case Kind::group:
        return QStringLiteral("plus");
    default:
        return {};
    }
}

// Gives the resting opacity of the kind and lets hover close the gap to 1. A discard button in an
// unhovered row rests at 0.7, so at hover 0.5 it is 0.7 + 0.3 * 0.5 = 0.85.
double SegmentRowButton::opacity(const Look &look, double hover)
{
    double rest = 1;
    switch (look.kind) {
    case Kind::restore:
        rest = 0.85;
        break;
    case Kind::discard:
        rest = look.rowHovered ? 0.95 : 0.7;
        break;
    case Kind::exportVideo:
    case Kind::exportAudio:
        rest = look.exported ? 0.95 : (look.rowHovered ? 1.0 : 0.45);
        break;
    case Kind::group:
        rest = !look.text.isEmpty() || look.rowHovered ? 1.0 : 0.85;
        break;
    default:
        break;
    }
    return rest + (1.0 - rest) * hover;
}

void SegmentRowButton::paint(QPainter &p, const QRectF &rect, const Look &look, double hover, bool enabled)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled button is drawn at rest, whatever hover amount was passed in.
    if (!enabled)
        hover = 0;
    // Multiplied rather than set, so a fade the caller has put on the painter still counts.
    p.setOpacity(p.opacity() * opacity(look, hover));
    switch (look.kind) {
    case Kind::restore:
    case Kind::discard:
    case Kind::exportVideo:
    case Kind::exportAudio: {
        fillHover(p, rect, hover);
        const bool iconButton = look.kind == Kind::restore || look.kind == Kind::discard;
        const double size = look.compact ? 12 : (iconButton ? 13 : 14);
        QColor rest = Palette::textSecondary();
        QColor hovered = look.kind == Kind::discard ? Palette::danger() : Palette::textPrimary();
        // Both ends of the blend become the same green, so hovering an exported button changes its
        // background but not its symbol colour.
        if ((look.kind == Kind::exportVideo || look.kind == Kind::exportAudio) && look.exported)
            rest = hovered = Palette::success();
        AppIcons::paint(p, rect, symbol(look), size, mix(rest, hovered, hover));
        break;
    }
    case Kind::group: {
        fillHover(p, rect, hover);
        if (!look.text.isEmpty()) {
            // The 2 px inset, 7 px dot and 4 px gap are the same numbers
            // SegmentRowLayout::groupWidth() adds up. Change them in both places, or the letter
            // gets cut off or sits loose.
            const QRectF dot(rect.left() + 2, rect.center().y() - 3.5, 7, 7);
            p.setPen(Qt::NoPen);
            p.setBrush(look.groupColor);
            p.drawEllipse(dot);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Palette::withOpacity(look.groupColor, 0.25), 1));
            // Drawn half a pixel inside the dot so that the 1 px ring stays within its edge.
            p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
            p.setFont(Typography::system(10, QFont::DemiBold));
            p.setPen(Palette::textSecondary());
            p.drawText(QRectF(dot.right() + 4, rect.top(), rect.right() - dot.right() - 4, rect.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, look.text);
        } else {
            const double s = look.compact ? 16 : 18;
            const QRectF square(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
            // The outline switches strength at half hover, while the plus inside blends smoothly.
            QPen dashed(Palette::withOpacity(Palette::textTertiary(), hover > 0.5 ? 0.95 : 0.7), 1);
            dashed.setDashPattern({3, 2});
            p.setPen(dashed);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            AppIcons::paint(p, square, QStringLiteral("plus"), look.compact ? 8 : 9,
                            mix(Palette::textSecondary(), Palette::textPrimary(), hover));
        }
        break;
    }
    case Kind::spec: {
        fillHover(p, rect, hover);
        const double pad = look.compact ? 3 : 5;
        const double chevron = 8.5;
        const QFont font = Typography::caption();
        p.setFont(font);
        // Padding, chevron and the 3 px gap come off the width, and the rest is for the text. A 96
        // px wide button leaves 96 - 10 - 8.5 - 3 = 74.5 px, and a longer label is elided.
        const QRectF textRect(rect.left() + pad, rect.top(), rect.width() - 2 * pad - chevron - 3, rect.height());
        p.setPen(Palette::textPrimary());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(look.text, Qt::ElideRight, int(textRect.width())));
        AppIcons::paint(p, QRectF(textRect.right() + 3, rect.center().y() - chevron / 2, chevron, chevron),
                        QStringLiteral("chevron.down"), chevron, Palette::textTertiary());
        break;
    }
    case Kind::startTime:
    case Kind::endTime: {
        // Same as fillHover() but with a radius of 3 to suit these lower boxes.
        if (hover > 0) {
            QPainterPath shape;
            shape.addRoundedRect(rect, 3, 3);
            p.fillPath(shape, Palette::withOpacity(Palette::surfaceInset(), Palette::surfaceInset().alphaF() * hover));
        }
        p.setFont(SegmentRowLayout::timeFont(look.compact));
        p.setPen(mix(Palette::textSecondary(), Palette::textPrimary(), hover));
        p.drawText(rect, Qt::AlignCenter, look.text);
        break;
    }
    }
    p.restore();
}

void SegmentRowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_look, m_hover->value(), isEnabled());
}

// m_hovering follows the pointer even on a disabled button; only the animation needs the button
// enabled.
void SegmentRowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    if (isEnabled())
        m_hover->animateTo(1, Motion::highlight());
}

// Runs for disabled buttons too, so a highlight can't be left behind.
void SegmentRowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_hover->animateTo(0, Motion::highlight());
}

// Disabling drops the highlight at once instead of easing it out. m_hovering is left alone, since
// the pointer may still be inside.
void SegmentRowButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hover->jumpTo(0);
}
