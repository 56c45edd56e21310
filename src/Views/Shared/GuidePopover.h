#pragma once

#include <QWidget>

// A card-like panel with an arrow, laid over a window's content and pointing
// at an area of it. It lives inside the window rather than in a pop-up window
// of its own: it appears without the user asking for it, so it must not grab
// the mouse and keyboard, must not be cancelled by the window system for lack
// of a recent click, and should move with the window.
//
// While shown, a mouse press anywhere outside it, or Esc pressed in its window
// (not in a text field, where Esc belongs to the editing), asks for it to be
// closed through closeRequested(); the press itself still reaches its target.
class GuidePopover : public QWidget
{
    Q_OBJECT

public:
    // The edge of the panel that carries the arrow.
    enum class ArrowEdge { top, bottom };

    static constexpr int arrowHeight = 8;
    static constexpr int arrowWidth = 18;
    static constexpr int cornerRadius = 10;

    // `content` is taken over; `window` is the top-level widget it is laid over.
    GuidePopover(QWidget *content, QWidget *window);
    ~GuidePopover() override;

    QWidget *content() const { return m_content; }
    ArrowEdge arrowEdge() const { return m_arrowEdge; }

    // Places the panel under `anchor` with the arrow on the anchor's bottom
    // edge, or over it with the arrow pointing down when there is no room
    // below. The room counted is that of the anchor's parent (the part of the
    // window the area belongs to), so the panel does not reach over the
    // controls beside that part; where the part is too small for it either
    // way, the window's room decides. Kept inside the window horizontally.
    void placeAt(const QWidget *anchor);

Q_SIGNALS:
    // A press outside the panel or Esc; the owner decides what closing means.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The card without its arrow.
    QRectF bodyRect() const;
    void setArrowEdge(ArrowEdge edge);
    QSize preferredSize() const;

    QWidget *m_content = nullptr;
    ArrowEdge m_arrowEdge = ArrowEdge::top;
    int m_arrowX = 0;
    bool m_watching = false;
};
