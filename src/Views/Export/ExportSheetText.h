#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

// Plain-text labels of the export parameter sheet, coloured from the palette
// on every refresh so they follow a light/dark switch.
namespace ExportSheetText {

QLabel *label(const QFont &font, QWidget *parent = nullptr, bool wraps = false);
// Sets the text colour only when it changes (a palette change repaints).
void setColor(QLabel *label, const QColor &color);
void setText(QLabel *label, const QString &text);

// The width of every row label column, so the controls line up.
constexpr int kLabelColumn = 78;

} // namespace ExportSheetText
