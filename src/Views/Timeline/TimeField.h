#pragma once

#include <QLineEdit>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <optional>

// An editable playback position "hh:mm:ss.cc", 80 × 24. The user types a
// time (reported when editing ends, by Return, Esc, a click anywhere outside
// the field or any other loss of focus, and only when it reads as a time
// within 0…max), or steps one segment with the wheel (ends editing) or the
// Up/Down keys (keeps editing); Tab and Shift-Tab cycle through the segments.
// A click on a digit starts editing with its segment selected. The segment
// under the pointer is tinted and the segment just stepped is outlined for a
// moment. Outside updates never overwrite text being edited; the latest one
// is shown when editing ends. Interface thread only.
class TimeField : public QLineEdit
{
    Q_OBJECT

public:
    // How long the outline of a stepped segment stays after the last step.
    static constexpr int adjustingOutlineMs = 300;

    explicit TimeField(std::function<void(double)> onChange, QWidget *parent = nullptr);
    ~TimeField() override;

    // Shows `seconds` unless the user is editing.
    void setValue(double seconds);
    void setMaxValue(double seconds) { m_max = seconds; }
    double maxValue() const { return m_max; }

    // True from the moment the field takes focus until editing ends; a
    // switch to another window does not end it.
    bool isEditing() const;

    // Reports the typed text when it is a time within 0…max; otherwise
    // nothing happens and the text stays as typed.
    void commitInput();
    // Steps `segment` (0 hours … 3 hundredths) by `delta`, shows and reports
    // the new position; keeps the segment selected or ends editing.
    void stepSegment(int segment, int delta, bool keepEditing);

    // Segment under x (field coordinates), -1 for none.
    int segmentAtX(double x) const;
    // Area of a segment's two characters over the full height; empty when none.
    QRectF segmentRect(int segment) const;
    int hoveredSegment() const { return m_hoveredSegment; }
    int adjustingSegment() const { return m_adjustingSegment; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pressOnSegment(QMouseEvent *event);
    void selectSegment(int segment);
    int caretSegment() const;
    void setDisplayText(const QString &text);
    void setHoveredSegment(int segment);
    void endEditing();
    void finishEditing();
    void endEditingIfClickedOutside(QObject *target, const QPointF &position);
    void setClickOutsideMonitor(bool installed);
    void syncColours();
    QList<double> characterEdges() const;
    double textLeft(double textWidth) const;

    std::function<void(double)> m_onChange;
    double m_max = 0;
    bool m_editing = false;
    bool m_monitorInstalled = false;
    bool m_swallowDrag = false;
    std::optional<double> m_pendingValue;
    int m_hoveredSegment = -1;
    int m_adjustingSegment = -1;
    QTimer m_adjustingTimer;
};
