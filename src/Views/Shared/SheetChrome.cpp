/*
 * Gives a dialog its shared window settings and a borderless column, then hands back the column
 * and the title row. Callers append to both afterwards, so the order of their calls is the order
 * on screen.
 */
#include "Views/Shared/SheetChrome.h"

#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SheetChrome::Frame SheetChrome::apply(QDialog *sheet, const QString &objectName, QSize size, const Header &header)
{
    sheet->setObjectName(objectName);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(header.title);
    AppSurface::appSurfaceBackground(sheet);
    sheet->setFixedSize(size);

    Frame frame;
    frame.column = new QVBoxLayout(sheet);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);

    frame.titleRow = new QHBoxLayout();
    frame.titleRow->setContentsMargins(header.margins);
    // Zero is a real spacing here; only a negative value leaves the style's own gap in place.
    if (header.spacing >= 0)
        frame.titleRow->setSpacing(header.spacing);
    QLabel *title = plainLabel(header.title, Typography::title(), Palette::textPrimary(), sheet);
    if (header.caption.isEmpty()) {
        frame.titleRow->addWidget(title);
        // Takes the spare width, so widgets added to the row later land at the trailing edge. With
        // a caption, the stretch factor of the titles does the same.
        frame.titleRow->addStretch(1);
    } else {
        auto *titles = new QVBoxLayout();
        titles->setSpacing(2);
        titles->addWidget(title);
        titles->addWidget(plainLabel(header.caption, Typography::caption(), Palette::textSecondary(), sheet));
        frame.titleRow->addLayout(titles, 1);
    }
    frame.column->addLayout(frame.titleRow);
    if (header.dividerBelow)
        frame.column->addWidget(new DividerLine(sheet));
    return frame;
}
