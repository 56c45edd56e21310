#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new line when the next one
// would not fit, so a row of buttons stays whole in a narrow window or a
// language with long labels. Its height follows its width.
class WrappingRowLayout : public QLayout
{
public:
    explicit WrappingRowLayout(QWidget *parent = nullptr, int horizontalSpacing = 4, int verticalSpacing = 4);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_horizontal;
    int m_vertical;
};
