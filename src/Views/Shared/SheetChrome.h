#pragma once

#include <QMargins>
#include <QSize>
#include <QString>

class QDialog;
class QHBoxLayout;
class QVBoxLayout;

// The frame a window sheet shares: a window-modal dialog of fixed size on the
// panel surface, laid out as one column without margins or spacing whose
// first row holds the title (with a caption under it when there is one), and
// optionally a divider under that row. The sheet adds its own controls at the
// trailing end of the title row and its content below.
class SheetChrome
{
public:
    struct Header {
        QString title;
        QString caption;
        QMargins margins{16, 12, 16, 12};
        // Between the row's items; negative: the style's.
        int spacing = -1;
        bool dividerBelow = true;
    };

    struct Frame {
        QVBoxLayout *column = nullptr;
        QHBoxLayout *titleRow = nullptr;
    };

    // `sheet` gets its name, modality, window title, surface, size and
    // column; it must not have a layout yet.
    static Frame apply(QDialog *sheet, const QString &objectName, QSize size, const Header &header);
};
