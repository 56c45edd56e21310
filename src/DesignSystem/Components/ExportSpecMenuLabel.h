#pragma once

#include <QString>
#include <QWidget>

class HuggingWidthLayout;

// The compact label of the export-settings menus: the current choice
// as one line of caption text with an optional down chevron, in a box of
// fixed height whose width follows the text between a minimum and a maximum
// (an over-long title is cut by the truncation mode). The text keeps the
// surrounding text colour.
class ExportSpecMenuLabel : public QWidget
{
    Q_OBJECT

public:
    struct Config {
        QString title;
        bool showsChevron = true;
        Qt::Alignment alignment = Qt::AlignLeft;
        double minWidth = 40;
        double maxWidth = 180;
        double horizontalPadding = 6;
        Qt::TextElideMode truncationMode = Qt::ElideRight;
        double height = 22;
    };

    explicit ExportSpecMenuLabel(QWidget *parent = nullptr);
    explicit ExportSpecMenuLabel(Config config, QWidget *parent = nullptr);

    const Config &config() const { return m_config; }
    void setConfig(const Config &config);

    // The text as drawn at the current width (elided when it does not fit).
    QString displayedTitle() const;
    // The natural width of the row: text, chevron and padding.
    double naturalWidth() const;

    static constexpr double kChevronSize = 8.5;
    static constexpr double kSpacing = 3;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    class Row;
    Config m_config;
    HuggingWidthLayout *m_layout = nullptr;
    Row *m_row = nullptr;
};
