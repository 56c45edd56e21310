#pragma once

#include <QMessageBox>

// Tells that the recent video picked is missing or was moved, with its path, as
// every other place that meets a missing video does, and offers to remove its
// entry from the recent videos. Cancel keeps the entry.
class MissingHistoryFileAlert : public QMessageBox
{
    Q_OBJECT

public:
    explicit MissingHistoryFileAlert(const QString &path, QWidget *parent = nullptr);

    QAbstractButton *removeButton() const { return m_remove; }
    QAbstractButton *cancelButton() const { return m_cancel; }

private:
    QAbstractButton *m_remove = nullptr;
    QAbstractButton *m_cancel = nullptr;
};
