#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The container every card of the export progress panel sits in: its parts
// in a column 12 points apart, 16 points of padding, on a panel-coloured
// rounded rectangle (radius 16). The floating shadow is painted by the
// panel around it (ProgressWindow), not by the card.
class ProgressCardFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kCornerRadius = 16;

    explicit ProgressCardFrame(QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }

    // A header row: an optional coloured symbol at the title2 size, then the
    // title in the headline font. Returns the title label.
    QLabel *addHeader(const QString &symbol, const QColor &symbolColor, const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
};
