#pragma once

#include <QImage>
#include <QWidget>

// The floating card above the timeline bar: the frame under the pointer (or a
// dark placeholder while it loads) and its time code.
class TimelineHoverPreview : public QWidget
{
    Q_OBJECT

public:
    explicit TimelineHoverPreview(QWidget *parent = nullptr);
    void setContent(const QImage &image, double time, double aspect);
    double time() const { return m_time; }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    double m_time = 0;
};
