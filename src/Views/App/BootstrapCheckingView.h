#pragma once

#include <QWidget>

class QLabel;

// The main window while the start-up check runs: a busy indicator and its label.
class BootstrapCheckingView : public QWidget
{
    Q_OBJECT

public:
    explicit BootstrapCheckingView(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_label = nullptr;
};
