#pragma once

#include <QWidget>

#include <functional>

// The small "x" that empties the rename field. It acts on mouse-down (no
// pressed look) and never takes the keyboard focus, so editing goes on.
class ClearGlyphButton : public QWidget
{
    Q_OBJECT

public:
    explicit ClearGlyphButton(QWidget *parent = nullptr);

    std::function<void()> onWillClick;
    std::function<void()> onClick;

    bool isHovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_hovering = false;
};
