#pragma once

#include <QPointer>
#include <QWidget>

// A card-like panel with an arrow, laid over a window's content and pointing
// at an area of it. It lives inside the window rather than in a pop-up window
// of its own: it appears without the user asking for it, so it must not grab
// the mouse and keyboard, must not be cancelled by the window system for lack
// of a recent click, and should move with the window.
//
// While shown, a mouse press anywhere outside it, or Esc pressed in its window
// (not in a text field, where Esc belongs to the editing), asks for it to be
// closed through closeRequested(); the press itself still reaches its target,
// which the panel never covers when it is a control kept clear (keepClear). A
// press on the panel stays with it and never reaches what lies beneath.
class GuidePopover : public QWidget
{
    Q_OBJECT

public:
    // The edge of the panel that carries the arrow (top: the panel lies
    // under its area).
    enum class ArrowEdge { top, bottom, left, right };

    static constexpr int arrowHeight = 8;
    static constexpr int arrowWidth = 18;
    static constexpr int cornerRadius = 10;

    // `content` is taken over and laid out at its own width, or narrower
    // where no place has room for that; `window` is the top-level widget it
    // is laid over.
    GuidePopover(QWidget *content, QWidget *window);
    ~GuidePopover() override;

    QWidget *content() const { return m_content; }
    ArrowEdge arrowEdge() const { return m_arrowEdge; }

    // Marks a control the user needs while a guide shows (the timeline, the
    // toolbar): no panel is laid over it, so a press on it is its own.
    static void keepClear(QWidget *control);
    static bool isKeptClear(const QWidget *widget);

    // Places the panel beside `anchor`, its arrow pointing at it, inside the
    // window and over neither the anchor nor a control kept clear (see
    // GuidePlacement): under the anchor where there is room, else over it,
    // right or left of it. While shown it moves again when a control kept
    // clear in its window appears, goes or changes its place.
    void placeAt(const QWidget *anchor);

Q_SIGNALS:
    // A press outside the panel or Esc; the owner decides what closing means.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The card without its arrow.
    QRectF bodyRect() const;
    void setArrowEdge(ArrowEdge edge);
    QSize preferredSize() const;
    // The window's controls kept clear that are on screen, in its coordinates.
    QList<QRect> keptClearRects() const;
    void schedulePlacement();

    QWidget *m_content = nullptr;
    // The content's own width; it is laid out narrower only for want of room.
    int m_contentWidth = 0;
    QPointer<const QWidget> m_anchor;
    ArrowEdge m_arrowEdge = ArrowEdge::top;
    // The arrow's tip along its edge, from the panel's left or top.
    int m_arrowAt = 0;
    bool m_watching = false;
    bool m_placementQueued = false;
    // What the content asked for when its own width was last taken: other
    // texts (another language) or fonts ask for another size.
    QSize m_contentHint;
};
