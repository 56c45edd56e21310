#pragma once

#include "Views/Export/ProgressCardFrame.h"

#include <QStringList>

class AppButton;
class QLabel;
class WrappingTextBlock;

// Asks whether output files that already exist may be replaced, naming every
// one a Replace would write over (how many, and each path; a long list
// scrolls). No key is bound to either button: replacing must be a deliberate
// click.
class ExportOverwriteCard : public ProgressCardFrame
{
    Q_OBJECT

public:
    explicit ExportOverwriteCard(const QStringList &filePaths, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    // The paths, one a line.
    WrappingTextBlock *pathList() const { return m_paths; }
    QLabel *messageLabel() const { return m_message; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *confirmButton() const { return m_confirm; }

Q_SIGNALS:
    void cancelRequested();
    void confirmRequested();

private:
    QLabel *m_title = nullptr;
    WrappingTextBlock *m_paths = nullptr;
    QLabel *m_message = nullptr;
    AppButton *m_cancel = nullptr;
    AppButton *m_confirm = nullptr;
};
