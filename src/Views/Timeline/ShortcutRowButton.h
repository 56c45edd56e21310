#pragma once

#include "DesignSystem/Components/AppButton.h"

#include <QColor>
#include <QString>

#include <optional>

// One icon button of the timeline's shortcut row: a quiet, medium, icon-shaped
// AppButton (its symbol cross-fades when it changes, at once under reduce
// motion), tinted while its command's mode is on, optionally growing to take a
// share of the row's free width.
class ShortcutRowButton : public AppButton
{
    Q_OBJECT

public:
    explicit ShortcutRowButton(QWidget *parent = nullptr);

    // The symbol shown (while a cross-fade runs: the one faded in).
    QString symbol() const { return systemImage(); }
    void setSymbol(const QString &symbol) { setSystemImage(symbol); }

    // The help text, shown as a plain-text tooltip.
    QString helpText() const { return m_help; }
    void setHelpText(const QString &text);

    // The tint of the resting symbol; none: the quiet style's own colour.
    std::optional<QColor> tint() const { return buttonStyle().tint; }
    void setTint(const std::optional<QColor> &tint);

    // Grow horizontally to share the free width, or keep the square size.
    bool expands() const { return m_expands; }
    void setExpands(bool expands);

private:
    QString m_help;
    bool m_expands = false;
};
