#include "Views/Export/ExportSheetText.h"

#include "DesignSystem/Foreground.h"

#include <QLabel>

namespace ExportSheetText {

QLabel *label(const QFont &font, QWidget *parent, bool wraps)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(wraps);
    return l;
}

void setColor(QLabel *label, const QColor &color)
{
    if (label->palette().color(QPalette::WindowText) != color)
        Foreground::set(label, color);
}

void setText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace ExportSheetText
