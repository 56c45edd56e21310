#pragma once

#include <QLayout>
#include <QSizeF>

#include <optional>

// A layout for one child: the child's natural width clamped between a
// minimum and a maximum, and never more than the width offered. Only the
// first item is measured and placed; it is put at the left edge, vertically
// centred, given the whole width.
class HuggingWidthLayout : public QLayout
{
    Q_OBJECT

public:
    HuggingWidthLayout(double minWidth, double maxWidth, QWidget *parent = nullptr);
    ~HuggingWidthLayout() override;

    double minWidth() const { return m_minWidth; }
    double maxWidth() const { return m_maxWidth; }
    void setWidthBounds(double minWidth, double maxWidth);

    // The size for a child of natural size `natural` (none: no child) under
    // a proposal that may give a width and a height.
    static QSizeF sizeThatFits(const std::optional<QSizeF> &natural, double minWidth, double maxWidth,
                               std::optional<double> proposedWidth, std::optional<double> proposedHeight);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    QList<QLayoutItem *> m_items;
    double m_minWidth;
    double m_maxWidth;
};
