#pragma once

#include <QWidget>

// A one-pixel horizontal line in the separator colour, read at each paint so
// it follows the appearance.
class DividerLine : public QWidget
{
    Q_OBJECT

public:
    explicit DividerLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
