#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

// The floating card above the timeline bar: the frame under the pointer (or
// a dimmed placeholder with a spinner while it loads) over its time code, on
// a translucent card with rounded corners, a hairline border and a drop
// shadow. The card is as wide as a 150-point-high picture of the frame's
// aspect plus 6 points on each side; the bar places it. It never takes the
// mouse.
class TimelineHoverPreview : public QWidget
{
    Q_OBJECT

public:
    static constexpr double pictureHeight = 150;
    static constexpr double cornerRadius = 8;

    explicit TimelineHoverPreview(QWidget *parent = nullptr);

    // `videoAspect` is the video's display aspect ratio, used while no image
    // (or one without height) is at hand; 16:9 when it is not positive either.
    void setContent(const QImage &image, double time, double videoAspect);

    double time() const { return m_time; }
    // The aspect ratio the card is laid out for and its exact width.
    double aspect() const { return m_aspect; }
    double contentWidth() const;
    // Height of the time strip under the picture.
    double labelHeight() const;
    QRectF pictureRect() const;
    QRectF labelRect() const;
    bool isSpinning() const { return m_spinner.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QFont labelFont();
    void updateSpinner();
    void paintSpinner(QPainter &p, const QPointF &center) const;

    QImage m_image;
    double m_time = 0;
    double m_aspect = 16.0 / 9;
    QTimer m_spinner;
    int m_spinStep = 0;
};
