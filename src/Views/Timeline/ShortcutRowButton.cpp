#include "Views/Timeline/ShortcutRowButton.h"

#include "DesignSystem/ButtonStyle.h"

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
    // Player and timeline controls never hold keyboard focus: Space and the
    // playback keys belong to the window, not to whichever button was last used.
    setFocusPolicy(Qt::NoFocus);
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
