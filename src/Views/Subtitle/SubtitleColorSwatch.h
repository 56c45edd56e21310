#pragma once

#include <QAbstractButton>
#include <QColor>

// One colour choice of the overlay style panel: a filled circle that carries
// a ring in the accent colour and grows a little while it is the chosen one.
// A click reports the colour's stored name through `clicked`.
class SubtitleColorSwatch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr double kDiameter = 22;
    static constexpr double kSelectedScale = 1.1;
    static constexpr double kRingWidth = 2;

    SubtitleColorSwatch(const QString &name, const QColor &fill, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QColor fill() const { return m_fill; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The circle's diameter as drawn now (larger while selected).
    double drawnDiameter() const { return kDiameter * (m_selected ? kSelectedScale : 1.0); }

    // The widget's side: room for the grown circle and the outer half of its ring.
    static int side();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_fill;
    bool m_selected = false;
};
