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

// The least width of the row label column, so the controls line up.
constexpr int kLabelColumn = 78;
// The width of the row label column in the interface language: the least
// width, or what the widest row label of the sheet needs (with the help
// button beside it, or the longest word of a label that wraps), up to a
// third of the sheet. Every row of every card takes it, so the controls line
// up and no label is shortened.
int labelColumn();

} // namespace ExportSheetText
