#pragma once

#include <QColor>
#include <QWidget>

// A feedback item's status: its label in a small semibold font, drawn in the
// status colour on a capsule of the same colour at low opacity.
class FeedbackStatusBadge : public QWidget
{
    Q_OBJECT

public:
    explicit FeedbackStatusBadge(QWidget *parent = nullptr);

    void setStatus(const QString &text, const QColor &color);
    QString text() const { return m_text; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};
