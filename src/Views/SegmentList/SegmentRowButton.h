#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

class MotionAnimator;
class QPainter;

// The small borderless buttons of a segment row, painted by one function so
// that the list paints the resting rows exactly as the live controls of the
// row under the pointer look. A button knows its kind; its look comes from
// the row's state (hovered row, exported, compact) and its own hover, which
// eases in and out with the highlight animation.
class SegmentRowButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Kind { restore, discard, exportVideo, exportAudio, group, spec, startTime, endTime };

    // Everything a button is drawn from besides its own hover.
    struct Look {
        Kind kind = Kind::discard;
        bool compact = false;
        bool rowHovered = false;
        bool exported = false;      // export buttons
        bool discarded = false;     // time buttons: disabled
        QString text;               // group letter, spec label or time text
        QColor groupColor;          // group dot
    };

    explicit SegmentRowButton(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_look.kind; }
    const Look &look() const { return m_look; }
    void setLook(const Look &look);
    bool isHovering() const { return m_hovering; }

    // Paints a button of `look` into `rect`; `hover` from 0 to 1.
    static void paint(QPainter &p, const QRectF &rect, const Look &look, double hover, bool enabled = true);
    // The symbol, the opacities and colours the tables give for a look.
    static QString symbol(const Look &look);
    static double opacity(const Look &look, double hover);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Look m_look;
    bool m_hovering = false;
    MotionAnimator *m_hover;
};
