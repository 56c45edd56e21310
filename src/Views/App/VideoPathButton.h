#pragma once

#include <QAbstractButton>

class QFontMetricsF;

// The open video's path in the header: monospaced, on one line, shortened in
// the middle to the width it gets so that the start of the path and the file
// name stay readable; the tooltip holds the whole path. Quiet look: no chrome
// until hovered.
class VideoPathButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit VideoPathButton(QWidget *parent = nullptr);

    void setPath(const QString &path);
    QString path() const { return text(); }
    // The text drawn at the current width.
    QString shownText() const;

    // `path` shortened to `width`: whole when it fits; else the folder part
    // loses its middle while the file name stays whole; only when even that
    // does not fit is the whole path cut in the middle.
    static QString elide(const QString &path, const QFontMetricsF &metrics, double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QFont pathFont() const;
    double textWidth() const;

    bool m_hovering = false;
};
