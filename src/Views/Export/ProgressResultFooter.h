#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class QLabel;

// The last row of the completion and error cards: an optional message, the
// Open Folder button when there is a folder, and Done.
class ProgressResultFooter : public QWidget
{
    Q_OBJECT

public:
    ProgressResultFooter(const std::optional<QString> &message, const std::optional<QString> &outputDirectory,
                         QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    AppButton *openFolderButton() const { return m_open; }
    AppButton *doneButton() const { return m_done; }

Q_SIGNALS:
    void openDirectoryRequested(const QString &directory);
    void doneRequested();

private:
    QLabel *m_message = nullptr;
    AppButton *m_open = nullptr;
    AppButton *m_done = nullptr;
};
