#include "Views/Timeline/ShortcutRowButton.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionSupport.h"

#include <QPainter>
#include <QTextDocument>

namespace {
AppButtonStyle rowStyle()
{
    AppButtonStyle style = AppButtonStyle::quiet();
    style.size = ButtonSize::md;
    style.shape = ButtonShape::icon;
    style.tone = DangerTone::quiet;
    return style;
}
} // namespace

ShortcutRowButton::ShortcutRowButton(QWidget *parent) : AppButton(QString(), rowStyle(), parent)
{
    connect(&m_replace, &MotionAnimator::valueChanged, this, [this](double value) {
        if (value >= 1.0)
            finishReplace();
        else
            update();
    });
}

void ShortcutRowButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    const QString shown = m_symbol;
    m_symbol = symbol;
    // Nothing to fade from, nobody to see it, or motion reduced: swap at once.
    if (shown.isEmpty() || symbol.isEmpty() || !isVisible() || MotionSupport::reduceMotion()) {
        m_previousSymbol.clear();
        m_replace.jumpTo(1.0);
        setSystemImage(symbol);
        update();
        return;
    }
    // The base button draws no symbol while the two cross-fade; paintEvent does.
    m_previousSymbol = shown;
    setSystemImage(QString());
    m_replace.jumpTo(0.0);
    m_replace.animateTo(1.0, Motion::highlight());
}

void ShortcutRowButton::finishReplace()
{
    m_previousSymbol.clear();
    setSystemImage(m_symbol);
    update();
}

void ShortcutRowButton::setHelpText(const QString &text)
{
    if (text == m_help)
        return;
    m_help = text;
    // Pack texts and key names are plain text; never let a tooltip read them as markup.
    setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text);
}

void ShortcutRowButton::setTint(const std::optional<QColor> &tint)
{
    setButtonStyle(buttonStyle().withTint(tint));
}

void ShortcutRowButton::setExpands(bool expands)
{
    m_expands = expands;
    setSizePolicy(expands ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShortcutRowButton::paintEvent(QPaintEvent *event)
{
    AppButton::paintEvent(event);
    if (m_previousSymbol.isEmpty())
        return;
    const AppButtonLook look = AppButton::look(buttonStyle(), {isEnabled(), isDown(), isHovering()});
    const double side = ButtonMetrics::iconSize(buttonStyle().size);
    const QRectF iconRect(QRectF(rect()).center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side));
    const double t = m_replace.value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look.opacity * (1.0 - t));
    AppIcons::paint(p, iconRect, m_previousSymbol, side, look.foreground);
    p.setOpacity(look.opacity * t);
    AppIcons::paint(p, iconRect, m_symbol, side, look.foreground);
}
