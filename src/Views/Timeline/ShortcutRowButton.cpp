#include "Views/Timeline/ShortcutRowButton.h"

#include "DesignSystem/ButtonStyle.h"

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
    // The base button draws the symbol at rest; while two symbols cross-fade
    // it draws none and paintEvent draws both.
    connect(&m_fade, &SymbolCrossFade::settled, this, [this] { setSystemImage(m_fade.symbol()); });
}

void ShortcutRowButton::setSymbol(const QString &symbol)
{
    m_fade.setSymbol(symbol);
    if (m_fade.isReplacing())
        setSystemImage(QString());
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
    if (!m_fade.isReplacing())
        return;
    const AppButtonLook look = AppButton::look(buttonStyle(), {isEnabled(), isDown(), isHovering()});
    const double side = ButtonMetrics::iconSize(buttonStyle().size);
    const QRectF iconRect(QRectF(rect()).center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look.opacity);
    m_fade.paint(p, iconRect, side, look.foreground);
}
