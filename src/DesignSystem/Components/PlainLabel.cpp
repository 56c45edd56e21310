/*
 * Builds labels whose text is shown literally. The overloads chain down to the first one, which
 * fixes the plain text format before any text is set; QLabel's default would guess whether a
 * string is rich text. The parent owns the label; without a parent, the caller does.
 */
#include "DesignSystem/Components/PlainLabel.h"

#include "DesignSystem/Foreground.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(parent);
    label->setText(text);
    return label;
}

QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    QLabel *label = plainLabel(parent);
    label->setFont(font);
    return label;
}

QLabel *plainLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    // The colour goes through Foreground, after the font is set.
    QLabel *label = plainLabel(font, parent);
    Foreground::set(label, color);
    return label;
}

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    QLabel *label = plainLabel(font, parent);
    label->setText(text);
    return label;
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = plainLabel(font, color, parent);
    label->setText(text);
    return label;
}
