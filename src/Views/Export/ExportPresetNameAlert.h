#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class AppButton;
class AppTextField;
class QLabel;

// Asks for the name of a new preset. The save button hands the typed text to
// `save`, which answers an error text to show (the alert stays open, the text
// kept) or none (done). Cancel closes it and clears the text.
class ExportPresetNameAlert : public QDialog
{
    Q_OBJECT

public:
    using Save = std::function<std::optional<QString>(const QString &typed)>;

    ExportPresetNameAlert(Save save, QWidget *parent = nullptr);

    AppTextField *nameField() const { return m_name; }
    AppButton *saveButton() const { return m_save; }
    AppButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void trySave();

    Save m_onSave;
    AppTextField *m_name = nullptr;
    QLabel *m_message = nullptr;
    AppButton *m_save = nullptr;
    AppButton *m_cancel = nullptr;
};
