#pragma once

#include "Views/Export/ProgressCardFrame.h"

class AppButton;
class QLabel;

// Asks whether an output file that already exists may be replaced. No key is
// bound to either button: replacing must be a deliberate click.
class ExportOverwriteCard : public ProgressCardFrame
{
    Q_OBJECT

public:
    explicit ExportOverwriteCard(const QString &filePath, QWidget *parent = nullptr);

    QLabel *pathLabel() const { return m_path; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *confirmButton() const { return m_confirm; }

Q_SIGNALS:
    void cancelRequested();
    void confirmRequested();

private:
    QLabel *m_path = nullptr;
    AppButton *m_cancel = nullptr;
    AppButton *m_confirm = nullptr;
};
