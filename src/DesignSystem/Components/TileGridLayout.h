#pragma once

#include <QLayout>
#include <QList>

// Lays a set of like tiles out in even columns: as many as the width holds
// with every tile at least as wide as it asks to be (its whole title), the
// rest on the next rows. The tiles of a row share its width, so a wide window
// shows them in one row and a narrow one, or a language of long titles, in
// two or more. Its height follows its width.
class TileGridLayout : public QLayout
{
public:
    explicit TileGridLayout(QWidget *parent = nullptr, int spacing = 6);
    ~TileGridLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // How many columns `width` holds.
    int columnsFor(int width) const;

private:
    QList<QLayoutItem *> shownItems() const;
    int widestHint() const;
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};
