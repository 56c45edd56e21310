#pragma once

#include <QWidget>

// A short text on a capsule of the inset surface, 18 points high: the
// overflow count and the spec folder names of the export options.
class CapsuleChip : public QWidget
{
    Q_OBJECT

public:
    CapsuleChip(const QString &text, bool monospaced, double horizontalPadding, QWidget *parent = nullptr);

    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    double m_padding;
};
