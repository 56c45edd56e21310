/*
 * Paints a button by hand from a table of looks: look() gives the colours of one state, and
 * paintControl blends the rest, hover and press looks by the animators' current values. Events
 * only change flags and set animation targets; each animator step asks for a repaint, and painting
 * reads the values then. Links skip the table and get a label with an underline that fades in.
 * labelSize() serves both the size hints and the painting, so what is measured and what is drawn
 * must keep to the same fonts and gaps.
 */
#include "DesignSystem/Components/AppButton.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/FocusRingOverlay.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/SpinnerAnimation.h"
#include "DesignSystem/Typography.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kCornerRadius = 6.0;
constexpr double kRingRadius = 8.0;
// The ring's outer edge lies 3 px outside the button. With a stroke 2 px wide it covers 1 to 3 px
// out, which leaves a gap of 1 px around the body.
constexpr double kRingOutset = 3.0;
constexpr double kRingWidth = 2.0;

// Turns a missing colour into a fully transparent one, so an overlay that only one of two looks
// has can still be mixed with the other.
QColor optionalColor(const std::optional<QColor> &c)
{
    return c.value_or(QColor(0, 0, 0, 0));
}

// Goes from a at t = 0 to b at t = 1; opacities of 1 and 0.7 give 0.85 at t = 0.5. The sheen is a
// yes or no and cannot be blended: it is on when either look has it, and paintControl decides it
// again afterwards.
AppButtonLook mixLook(const AppButtonLook &a, const AppButtonLook &b, double t)
{
    AppButtonLook out;
    out.baseFill = Palette::mix(a.baseFill, b.baseFill, t);
    // The result holds an overlay even when neither look had one, which is why paintControl also
    // tests its alpha.
    out.overlay = Palette::mix(optionalColor(a.overlay), optionalColor(b.overlay), t);
    // A border that only one look has is mixed with itself, so it does not fade. With none on
    // either side it stays unset.
    if (a.border || b.border)
        out.border = Palette::mix(a.border.value_or(b.border.value_or(QColor())), b.border.value_or(a.border.value_or(QColor())), t);
    out.foreground = Palette::mix(a.foreground, b.foreground, t);
    out.progressTint = Palette::mix(a.progressTint, b.progressTint, t);
    out.sheen = a.sheen || b.sheen;
    out.opacity = a.opacity + (b.opacity - a.opacity) * t;
    return out;
}

QPainterPath rounded(const QRectF &r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Stands for "no body": the base fill is a plain colour that is painted in every state, so it
// needs a transparent value.
const QColor kClear(0, 0, 0, 0);

} // namespace

AppButton::AppButton(QWidget *parent) : QAbstractButton(parent)
{
    init();
}

AppButton::AppButton(const QString &title, const AppButtonStyle &style, QWidget *parent)
    : QAbstractButton(parent), m_style(style)
{
    setText(title);
    init();
}

void AppButton::init()
{
    // Focus comes by Tab but not by a click, so pressing the button does not take the focus from a
    // text field.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spinner = new SpinnerAnimation(this);
    for (MotionAnimator *anim : {&m_hoverAnim, &m_pressAnim, &m_focusAnim})
        connect(anim, &MotionAnimator::valueChanged, this, [this] { update(); });
    // The ring is a separate widget that updateRing makes on the first keyboard focus, so it needs
    // its own opacity and may not exist yet.
    connect(&m_focusAnim, &MotionAnimator::valueChanged, this, [this](double v) {
        if (m_ring)
            m_ring->setOpacity(v);
    });
    // QAbstractButton also emits released when the held pointer is dragged off the button, and
    // pressed when it comes back, so the press look follows the pointer.
    connect(this, &QAbstractButton::pressed, this, [this] { m_pressAnim.animateTo(1, Motion::button()); });
    connect(this, &QAbstractButton::released, this, [this] { m_pressAnim.animateTo(0, Motion::button()); });
}

void AppButton::setButtonStyle(const AppButtonStyle &style)
{
    if (m_style == style)
        return;
    // Read before the style is replaced. The hand cursor belongs to links, and setHovering touches
    // the cursor only for links, so a cursor left behind here would stay after the pointer had
    // gone.
    const bool wasLink = m_style.variant == ButtonVariant::link;
    m_style = style;
    if (wasLink && m_cursorPushed && style.variant != ButtonVariant::link) {
        unsetCursor();
        m_cursorPushed = false;
    }
    updateGeometry();
    update();
}

void AppButton::setSystemImage(const QString &name)
{
    if (m_systemImage == name)
        return;
    m_systemImage = name;
    m_symbolFade.setSymbol(name);
    // Going from no symbol to one, or back, changes the width of the label.
    updateGeometry();
    update();
}

void AppButton::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    m_spinner->setWanted(loading);
    // A button with a symbol keeps its width, since the spinner takes the same square. One with
    // only a title grows by the icon side and the gap.
    updateGeometry();
    update();
}

bool AppButton::isSpinning() const
{
    return m_spinner->isTurning();
}

// Depends on its arguments and the palette's present colours alone, so it can be asked about
// states the button is not in, as paintControl does. The braces below fill a look by position:
// base fill, overlay, border, foreground, progress tint, sheen, opacity.
AppButtonLook AppButton::look(const AppButtonStyle &style, const AppButtonState &state)
{
    const QColor white(255, 255, 255);
    AppButtonLook l;
    // At most one of the two is true: a press hides the hover, and a disabled button has neither.
    // The branches below can therefore test them in any order.
    const bool pressed = state.enabled && state.pressed;
    const bool hovered = state.enabled && !pressed && state.hovered;
    switch (style.variant) {
    case ButtonVariant::primary:
    case ButtonVariant::link: // the link body does not use this; keep it defined
        if (!state.enabled) {
            l = {Palette::buttonDisabledFill(), std::nullopt, std::nullopt, Palette::textTertiary(), white, false, 1};
        } else {
            // The base fill stays the same in every enabled state; hover and press lay a colour
            // over it. The sheen goes while pressed.
            l = {Palette::active(), std::nullopt, std::nullopt, white, white, !pressed, 1};
            if (pressed)
                l.overlay = Palette::buttonPrimaryPress();
            else if (hovered)
                l.overlay = Palette::buttonPrimaryHover();
        }
        break;
    // Here the fill itself changes instead of getting an overlay. Hover and press share border and
    // label colours, so only the fill tells them apart.
    case ButtonVariant::secondary:
        if (!state.enabled)
            l = {kClear, std::nullopt, Palette::separator(), Palette::textTertiary(), Palette::textPrimary(), false, 1};
        else if (pressed)
            l = {Palette::buttonFillPress(), std::nullopt, Palette::fieldBorderHover(), Palette::textPrimary(),
                 Palette::textPrimary(), false, 1};
        else if (hovered)
            l = {Palette::buttonFillHover(), std::nullopt, Palette::fieldBorderHover(), Palette::textPrimary(),
                 Palette::textPrimary(), false, 1};
        else
            l = {Palette::buttonFill(), std::nullopt, Palette::fieldBorder(), Palette::textPrimary(),
                 Palette::textPrimary(), false, 1};
        break;
    // A tint from the style colours the label at rest only; hover and press use the primary text
    // colour. The disabled look is the one in this table with an opacity below 1.
    case ButtonVariant::quiet:
        if (!state.enabled)
            l = {kClear, std::nullopt, std::nullopt, Palette::textTertiary(), Palette::textSecondary(), false, 0.7};
        else if (pressed)
            l = {Palette::buttonQuietPress(), std::nullopt, std::nullopt, Palette::textPrimary(),
                 Palette::textSecondary(), false, 1};
        else if (hovered)
            l = {Palette::buttonQuietHover(), std::nullopt, std::nullopt, Palette::textPrimary(),
                 Palette::textSecondary(), false, 1};
        else
            l = {kClear, std::nullopt, std::nullopt, style.tint.value_or(Palette::textSecondary()),
                 Palette::textSecondary(), false, 1};
        break;
    case ButtonVariant::danger: {
        const QColor danger = Palette::buttonDanger();
        switch (style.tone) {
        case DangerTone::filled:
            if (!state.enabled) {
                l = {Palette::buttonDisabledFill(), std::nullopt, std::nullopt, Palette::textTertiary(), white, false, 1};
            } else {
                // Works like the primary variant, with the same overlays and sheen on another
                // fill.
                l = {Palette::buttonDangerFill(), std::nullopt, std::nullopt, white, white, !pressed, 1};
                if (pressed)
                    l.overlay = Palette::buttonPrimaryPress();
                else if (hovered)
                    l.overlay = Palette::buttonPrimaryHover();
            }
            break;
        // The label keeps the danger colour in every enabled state; hover and press show in the
        // fill and in a border at 0.48 opacity.
        case DangerTone::outline:
            if (!state.enabled)
                l = {kClear, std::nullopt, Palette::separator(), Palette::textTertiary(), danger, false, 1};
            else if (pressed)
                l = {Palette::withOpacity(danger, 0.16), std::nullopt, Palette::withOpacity(danger, 0.48), danger,
                     danger, false, 1};
            else if (hovered)
                l = {Palette::buttonDangerSoft(), std::nullopt, Palette::withOpacity(danger, 0.48), danger, danger,
                     false, 1};
            else
                l = {kClear, std::nullopt, Palette::buttonDangerLine(), danger, danger, false, 1};
            break;
        // The same fills and label colours as the outline tone in each state, without the border.
        case DangerTone::quiet:
            if (!state.enabled)
                l = {kClear, std::nullopt, std::nullopt, Palette::textTertiary(), danger, false, 1};
            else if (pressed)
                l = {Palette::withOpacity(danger, 0.16), std::nullopt, std::nullopt, danger, danger, false, 1};
            else if (hovered)
                l = {Palette::buttonDangerSoft(), std::nullopt, std::nullopt, danger, danger, false, 1};
            else
                l = {kClear, std::nullopt, std::nullopt, danger, danger, false, 1};
            break;
        }
        break;
    }
    }
    // The style has the last word on the border, whatever the variant chose above.
    if (!style.showsStroke())
        l.border.reset();
    return l;
}

QColor AppButton::linkForeground(bool enabled)
{
    return enabled ? Palette::active() : Palette::textTertiary();
}

// The order of the tests matters: a link gets 12 whatever its size or shape, and the icon shape
// takes the icon's size before any text size is looked up. Medium weight goes to the primary and
// filled danger variants.
QFont AppButton::labelFont(const AppButtonStyle &style)
{
    if (style.variant == ButtonVariant::link)
        return Typography::system(12);
    if (style.shape == ButtonShape::icon)
        return Typography::system(ButtonMetrics::iconSize(style.size));
    const bool medium = style.variant == ButtonVariant::primary || style.isFilledDanger();
    return Typography::system(ButtonMetrics::fontSize(style.size), medium ? QFont::Medium : QFont::Normal);
}

QSizeF AppButton::labelSize() const
{
    // The bare shape uses the widget's own font, so that setFont takes effect there. paintLabel
    // makes the same choice; if the two differed, the label would be drawn off centre or cut.
    const QFont f = m_style.shape == ButtonShape::bare && m_style.variant != ButtonVariant::link ? font()
                                                                                                : labelFont(m_style);
    const QFontMetricsF fm(f);
    const double iconSide = ButtonMetrics::iconSize(m_style.size);
    const bool hasLeading = m_loading || !m_systemImage.isEmpty();
    // Rounded up so that a fraction of a pixel is not lost. With a title 40.2 px wide, an icon
    // side of 14 and a gap of 6, the label is 41 + 14 + 6 = 61 wide; with the icon alone it is 14,
    // as the gap counts only between two parts.
    double w = text().isEmpty() ? 0 : std::ceil(fm.horizontalAdvance(text()));
    if (hasLeading)
        w += iconSide + (text().isEmpty() ? 0 : ButtonMetrics::gap(m_style.size));
    const double h = std::max(std::ceil(fm.height()), hasLeading ? iconSide : 0.0);
    return {w, h};
}

QSize AppButton::sizeHint() const
{
    const QSizeF label = labelSize();
    const double height = ButtonMetrics::height(m_style.size);
    // The extra pixel of height is the row of the underline, which paintLink keeps free of the
    // label. Links have no padding, and neither shape nor the size's height counts here.
    if (m_style.variant == ButtonVariant::link)
        return QSize(int(std::ceil(label.width())), int(std::ceil(label.height())) + 1);
    switch (m_style.shape) {
    case ButtonShape::icon:
        return QSize(int(height), int(height));
    case ButtonShape::text:
        return QSize(int(std::ceil(label.width() + 2 * ButtonMetrics::horizontalPadding(m_style.size))), int(height));
    case ButtonShape::bare:
        // A widget font taller than the size's height makes the button grow, since the bare shape
        // does not choose its font by size.
        return QSize(int(std::ceil(label.width())), int(std::max(height, label.height())));
    }
    return {};
}

QSize AppButton::minimumSizeHint() const
{
    // With the fixed size policy this keeps a layout from squeezing the label.
    return sizeHint();
}

bool AppButton::hitButton(const QPoint &pos) const
{
    // The whole rectangle takes hits, transparent parts included.
    return rect().contains(pos);
}

void AppButton::setHovering(bool hovering)
{
    if (!isEnabled())
        return; // a disabled button keeps its hover flag and the cursor
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    if (m_style.variant == ButtonVariant::link) {
        // The flag pairs each setCursor with one unsetCursor. It is kept apart from the hover flag
        // because the style can turn into or out of a link while the pointer is over the button.
        if (hovering && !m_cursorPushed) {
            setCursor(Qt::PointingHandCursor);
            m_cursorPushed = true;
        } else if (!hovering && m_cursorPushed) {
            unsetCursor();
            m_cursorPushed = false;
        }
    }
    // Links use this value too, as the opacity of their underline.
    m_hoverAnim.animateTo(hovering ? 1 : 0, Motion::button());
}

void AppButton::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void AppButton::leaveEvent(QEvent *event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void AppButton::hideEvent(QHideEvent *event)
{
    // Resets the state directly instead of through setHovering, which does nothing on a disabled
    // button and would animate on an enabled one. The jump makes sure the button does not come
    // back on screen with the rest of a hover fade.
    if (m_hovering) {
        m_hovering = false;
        m_hoverAnim.jumpTo(0);
        if (m_cursorPushed) {
            unsetCursor();
            m_cursorPushed = false;
        }
    }
    QAbstractButton::hideEvent(event);
}

void AppButton::focusInEvent(QFocusEvent *event)
{
    const auto reason = event->reason();
    // Focus from a window becoming active again or from a setFocus call with the default reason
    // does not count, so the ring does not come back when the user returns to the window.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::ShortcutFocusReason;
    updateRing();
    QAbstractButton::focusInEvent(event);
}

void AppButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    updateRing();
    QAbstractButton::focusOutEvent(event);
}

void AppButton::updateRing()
{
    // Made once, at the first keyboard focus, and then only faded in and out. The overlay needs a
    // parent widget because the ring is drawn outside the button's own rectangle. The QPointer
    // turns null if the overlay is destroyed, and a later focus then makes a new one.
    if (m_keyboardFocus && !m_ring && parentWidget()) {
        m_ring = new FocusRingOverlay(this, int(kRingOutset) + 1, [](QPainter &p, const QRectF &target, double opacity) {
            const QRectF ring = target.adjusted(-kRingOutset, -kRingOutset, kRingOutset, kRingOutset);
            QPen pen(Palette::withOpacity(Palette::active(), opacity), kRingWidth);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // A stroke is centred on its path, so the path moves in by half the pen width, 1 px,
            // and its radius shrinks from 8 to 7. The outer edge of the stroke then has the full
            // outset and radius.
            const double inset = kRingWidth / 2.0;
            p.drawRoundedRect(ring.adjusted(inset, inset, -inset, -inset), kRingRadius - inset, kRingRadius - inset);
        });
    }
    m_focusAnim.animateTo(m_keyboardFocus ? 1 : 0, Motion::button());
}

void AppButton::changeEvent(QEvent *event)
{
    // Enabling changes colours but not the size, so a repaint is enough.
    if (event->type() == QEvent::EnabledChange) {
        update();
    } else if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        updateGeometry();
        update();
    }
    QAbstractButton::changeEvent(event);
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_style.variant == ButtonVariant::link)
        paintLink(p);
    else
        paintControl(p);
}

void AppButton::paintControl(QPainter &p)
{
    const bool enabled = isEnabled();
    AppButtonLook rest = look(m_style, {enabled, false, false});
    AppButtonLook current = rest;
    // A disabled button keeps the plain look, whatever the animators still hold.
    if (enabled) {
        const AppButtonLook hovered = look(m_style, {true, false, true});
        const AppButtonLook pressedLook = look(m_style, {true, true, false});
        // The press is mixed over the result of the hover. With hover at 1 and press at 0.5 the
        // look is halfway between the two; with press at 1 nothing of the hover is left.
        current = mixLook(rest, hovered, m_hoverAnim.value());
        current = mixLook(current, pressedLook, m_pressAnim.value());
        // Mixing would keep the sheen on during a press, because the rest look of these variants
        // has it. It is set from the real button state instead, so it goes and returns at once,
        // without a fade.
        current.sheen = enabled && !isDown() && (m_style.variant == ButtonVariant::primary || m_style.isFilledDanger());
    }
    // Applies to all that follows: body, label and border.
    p.setOpacity(current.opacity);
    const QRectF bounds = QRectF(rect());
    const QPainterPath shape = rounded(bounds, kCornerRadius);
    p.fillPath(shape, current.baseFill);
    if (current.overlay && current.overlay->alpha() > 0)
        p.fillPath(shape, *current.overlay);

    paintLabel(p, bounds, current.foreground, current.progressTint);

    // The path is inset by half of the 1 px pen so that the whole stroke stays inside the widget,
    // and the radius shrinks by the same 0.5 to keep the corners parallel to the body.
    if (m_style.showsStroke() && current.border) {
        p.setPen(QPen(*current.border, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    }
    if (current.sheen) {
        const QColor sheen = Palette::currentScheme() == ColorAppearance::dark ? Palette::buttonSheenDark()
                                                                               : Palette::buttonSheenLight();
        // The gradient colours the pen, not the fill: the outline is strongest along the top edge
        // and has faded out by the bottom.
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
        gradient.setColorAt(0, sheen);
        gradient.setColorAt(1, Palette::withOpacity(sheen, 0));
        p.setPen(QPen(QBrush(gradient), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    }
}

void AppButton::paintLink(QPainter &p)
{
    const QColor fg = linkForeground(isEnabled());
    const QRectF bounds = QRectF(rect());
    paintLabel(p, bounds.adjusted(0, 0, 0, -1), fg, Palette::textSecondary());
    // A disabled link shows no underline even if the pointer was over it when it was disabled.
    const double underline = isEnabled() ? m_hoverAnim.value() : 0.0;
    if (underline > 0) {
        const QSizeF label = labelSize();
        // Centred by the same sum as in paintLabel, so the line runs under the whole label, symbol
        // included. In a link 16 px high it fills the row from 15 to 16.
        const double x = (bounds.width() - label.width()) / 2.0;
        p.fillRect(QRectF(x, bounds.bottom() - 1, label.width(), 1), Palette::withOpacity(Palette::active(), underline));
    }
}

void AppButton::paintLabel(QPainter &p, const QRectF &rect, const QColor &foreground, const QColor &tint)
{
    const bool bare = m_style.shape == ButtonShape::bare && m_style.variant != ButtonVariant::link;
    const QFont f = bare ? font() : labelFont(m_style);
    const QSizeF label = labelSize();
    const double iconSide = ButtonMetrics::iconSize(m_style.size);
    const bool hasLeading = m_loading || !m_systemImage.isEmpty();
    // Symbol, gap and title are centred as one group. In a button 60 px wide an 80 px label starts
    // at -10, so it is cut at both ends and not only at the right.
    double x = rect.left() + (rect.width() - label.width()) / 2.0;
    const double cy = rect.center().y();
    if (hasLeading) {
        const QRectF iconRect(x, cy - iconSide / 2.0, iconSide, iconSide);
        if (m_loading) {
            // A small eight-spoke spinner in the progress tint.
            m_spinner->paint(p, iconRect.center(), iconSide, tint);
        } else {
            m_symbolFade.paint(p, iconRect, iconSide, foreground);
        }
        x += iconSide + (text().isEmpty() ? 0 : ButtonMetrics::gap(m_style.size));
    }
    if (!text().isEmpty()) {
        p.setFont(f);
        p.setPen(foreground);
        // The title starts right after the symbol and may use all the room up to the right edge;
        // the centring is already in x, hence the left alignment.
        const QRectF textRect(x, rect.top(), rect.right() - x, rect.height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}
