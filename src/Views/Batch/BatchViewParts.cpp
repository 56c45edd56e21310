/*
 * Puts tinted symbols on labels and leaves percentage text to BatchActivity.
 */
#include "Views/Batch/BatchViewParts.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Foreground.h"
#include "Stores/BatchActivity.h"

#include <QFont>
#include <QLabel>

namespace BatchViewParts {

QLabel *symbolLabel(const QString &symbol, double size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    // The size is cut to a whole number and given 4 more: 11 makes a 15 × 15 label. A later
    // setSymbol() does not resize it.
    label->setFixedSize(int(size) + 4, int(size) + 4);
    setSymbol(label, symbol, size, color);
    return label;
}

void setSymbol(QLabel *label, const QString &symbol, double size, const QColor &color)
{
    label->setPixmap(AppIcons::tinted(symbol, size, color, label->devicePixelRatioF()));
    label->setProperty("symbol", symbol);
}

QString wholePercent(double fraction) { return BatchActivity::percentText(fraction); }

} // namespace BatchViewParts
