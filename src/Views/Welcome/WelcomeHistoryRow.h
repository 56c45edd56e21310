#pragma once

#include "Stores/Config/FileHistoryAccess.h"

#include <QWidget>

#include <functional>

class AppButton;

// One recent file: symbol, name, path and time; a click on the row opens the
// file, the remove button drops it from the list.
class WelcomeHistoryRow : public QWidget
{
    Q_OBJECT

public:
    WelcomeHistoryRow(const FileHistoryAccess::Entry &entry, std::function<void()> open,
                      std::function<void()> remove, QWidget *parent = nullptr);

    AppButton *removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_open;
    AppButton *m_remove = nullptr;
};
