#pragma once

#include <QAbstractButton>

// The small round "?" beside a row label that opens or closes the row's help.
class ExportHelpButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ExportHelpButton(QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);

    QSize sizeHint() const override { return QSize(14, 14); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_open = false;
};
