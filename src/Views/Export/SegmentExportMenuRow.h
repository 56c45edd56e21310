#pragma once

#include <QAbstractButton>

// One entry of the segment export menu: the title, and a check mark with a
// soft highlight while it is the segment's current choice.
class SegmentExportMenuRow : public QAbstractButton
{
    Q_OBJECT

public:
    SegmentExportMenuRow(const QString &title, bool isSelected, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
};
