#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// The dialogs of the settings pages, shown over the settings window without
// blocking the caller: a confirmation with a destructive button and a cancel
// button, and an alert with one OK button. Both close themselves when a
// button is chosen; the dialog handles Esc itself (cancel / OK).
namespace SettingsConfirmation {

// `onConfirm` runs only for the destructive button; `onClose` (optional)
// runs however the dialog ends.
QMessageBox *open(QWidget *parent, const QString &title, const QString &message, const QString &destructive,
                  std::function<void()> onConfirm, std::function<void()> onClose = {});
// Title and message shown as plain text.
QMessageBox *alert(QWidget *parent, const QString &title, const QString &message);

} // namespace SettingsConfirmation
