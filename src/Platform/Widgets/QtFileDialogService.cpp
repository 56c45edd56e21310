/*
 * Implements the file choosers with QFileDialog. Each chooser builds a dialog on the stack, sets
 * its mode, title and filter, and passes it to runModal(), which turns the outcome into one
 * absolute path or nothing. The parent window is looked up anew for each dialog.
 */
#include "Platform/Widgets/QtFileDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The Linux dialogs have no message line under the title, so the caller's
// message becomes the window title; without one the dialog keeps its own.
void applyMessage(QFileDialog &dialog, const std::optional<QString> &message)
{
    if (message && !message->isEmpty())
        dialog.setWindowTitle(*message);
}

// Blocks in the dialog's own event loop until the user closes it. Cancelling and an empty
// selection look the same to the caller: no value.
std::optional<QString> runModal(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return std::nullopt;
    // Works on the path text alone, so a save target that doesn't exist yet is fine.
    return QFileInfo(chosen.constFirst()).absoluteFilePath();
}

} // namespace

QtFileDialogService::QtFileDialogService(std::function<QWidget *()> parentProvider)
    : m_parentProvider(std::move(parentProvider))
{
}

// A provider's answer is final, even when null; the active window is asked for only when no
// provider was given.
QWidget *QtFileDialogService::parentWidget() const
{
    if (m_parentProvider)
        return m_parentProvider();
    return QApplication::activeWindow();
}

std::optional<QString> QtFileDialogService::chooseOpenURL(const QStringList &allowedExtensions,
                                                          const QString &typesName,
                                                          const std::optional<QString> &message)
{
    QFileDialog dialog(parentWidget());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    applyMessage(dialog, message);
    // Without a filter from allowedTypesFilter() the dialog keeps its default and doesn't narrow
    // the files by type.
    if (const auto filter = FileDialogService::allowedTypesFilter(allowedExtensions, typesName))
        dialog.setNameFilter(*filter);
    return runModal(dialog);
}

std::optional<QString> QtFileDialogService::chooseDirectory(const std::optional<QString> &message,
                                                            const std::optional<QString> &defaultDirectory)
{
    QFileDialog dialog(parentWidget());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // This mode makes the result a folder; ShowDirsOnly affects only what is listed.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Creating folders stays allowed: the dialog is not read-only.
    dialog.setOption(QFileDialog::ReadOnly, false);
    applyMessage(dialog, message);
    if (defaultDirectory && !defaultDirectory->isEmpty())
        dialog.setDirectory(*defaultDirectory);
    return runModal(dialog);
}

std::optional<QString> QtFileDialogService::chooseSaveURL(const QString &defaultName,
                                                          const QStringList &allowedExtensions,
                                                          const std::optional<QString> &message)
{
    QFileDialog dialog(parentWidget());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    applyMessage(dialog, message);
    if (const auto filter = FileDialogService::allowedTypesFilter(allowedExtensions))
        dialog.setNameFilter(*filter);
    // The first extension is added to a name typed without one: with "mp4" first, "clip" becomes
    // "clip.mp4". The check also guards constFirst(), which needs a non-empty list.
    if (!allowedExtensions.isEmpty())
        dialog.setDefaultSuffix(allowedExtensions.constFirst());
    dialog.selectFile(defaultName);
    return runModal(dialog);
}
