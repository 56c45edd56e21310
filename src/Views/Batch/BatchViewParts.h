#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

// Small pieces the batch window's views share.
namespace BatchViewParts {

// A symbol of `size` points in `color`.
QLabel *symbolLabel(const QString &symbol, double size, const QColor &color, QWidget *parent = nullptr);
void setSymbol(QLabel *label, const QString &symbol, double size, const QColor &color);
// The whole percentage of a fraction: 0 at or below 0, capped at 100, halves away from zero.
QString wholePercent(double fraction);

} // namespace BatchViewParts
