#pragma once

#include <QLineEdit>

#include <functional>

// An editable playback position "hh:mm:ss.cc": typed and committed on
// Return or end of editing (only a time within 0…max is reported), or stepped
// segment by segment with the wheel or the arrow keys; Tab moves between
// segments. Outside updates never overwrite text being edited.
class TimeField : public QLineEdit
{
    Q_OBJECT

public:
    TimeField(std::function<void(double)> onChange, QWidget *parent = nullptr);

    void setValue(double seconds);
    void setMaxValue(double seconds) { m_max = seconds; }
    double maxValue() const { return m_max; }
    bool isEditing() const { return hasFocus(); }
    void commitInput();
    void stepSegment(int segment, int delta, bool keepEditing);
    int segmentAtX(double x) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QSize sizeHint() const override;

private:
    void selectSegment(int segment);

    std::function<void(double)> m_onChange;
    double m_max = 0;
};
