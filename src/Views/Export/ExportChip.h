#pragma once

#include <QAbstractButton>

// A quick-pick value (a size, a frame rate, a quality, a bit rate), drawn
// highlighted while it equals the current value.
class ExportChip : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ExportChip(const QString &title, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
};
