#pragma once

#include <QWidget>

// The small kept-share bar of the list header: a 34 × 3 track, filled to the
// share of the video that is kept (never past the track).
class SegmentUtilizationBar : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentUtilizationBar(QWidget *parent = nullptr);

    // Percent; values past 100 fill the track, values at or below 0 nothing.
    void setRate(double percent);
    double fillWidth() const;
    QSize sizeHint() const override { return {34, 3}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_rate = 0;
};
