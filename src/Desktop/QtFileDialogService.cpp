/*
 * Runs Qt file dialogs and returns the chosen absolute path, or nothing when the user cancels.
 * Each choose method builds its dialog on the stack, sets it up and hands it to run(), which
 * blocks in a nested event loop until the dialog closes. An accepted path is reported to
 * startFolder(), which is also asked for the folder or save path a dialog starts with.
 */
#include "Desktop/QtFileDialogService.h"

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

} // namespace

QtFileDialogService::QtFileDialogService(std::function<QWidget *()> parentProvider)
    : m_parentProvider(std::move(parentProvider))
{
}

std::optional<QString> QtFileDialogService::run(QFileDialog &dialog, bool choosesFolder)
{
    // Cancelling leaves before noteChosen(), so an abandoned dialog does not count as a choice.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The file modes used here allow a single choice, so the first entry is the whole result.
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return std::nullopt;
    const QString path = QFileInfo(chosen.constFirst()).absoluteFilePath();
    startFolder().noteChosen(path, choosesFolder);
    return path;
}

QWidget *QtFileDialogService::parentWidget() const
{
    // The provider is asked anew for each dialog, so the parent may change between calls. If it
    // returns null, the dialog has no parent; the active window is used only when no provider was
    // given.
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
    dialog.setDirectory(startFolder().folder());
    // Without a filter the dialog goes on showing all files.
    if (const auto filter = FileDialogService::allowedTypesFilter(allowedExtensions, typesName))
        dialog.setNameFilter(*filter);
    return run(dialog, false);
}

std::optional<QString> QtFileDialogService::chooseDirectory(const std::optional<QString> &message,
                                                            const std::optional<QString> &defaultDirectory,
                                                            const std::optional<QString> &prompt)
{
    QFileDialog dialog(parentWidget());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Creating folders stays allowed: the dialog is not read-only.
    dialog.setOption(QFileDialog::ReadOnly, false);
    applyMessage(dialog, message);
    // An empty prompt is treated like a missing one and leaves the button's standard label.
    if (prompt && !prompt->isEmpty())
        dialog.setLabelText(QFileDialog::Accept, *prompt);
    dialog.setDirectory(defaultDirectory && !defaultDirectory->isEmpty() ? *defaultDirectory : startFolder().folder());
    return run(dialog, true);
}

std::optional<QString> QtFileDialogService::chooseSaveURL(const QString &defaultName,
                                                          const QStringList &allowedExtensions,
                                                          const QString &typesName,
                                                          const std::optional<QString> &message)
{
    QFileDialog dialog(parentWidget());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Allows a name that does not exist yet, which the ExistingFile mode of the open dialog would
    // refuse.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    applyMessage(dialog, message);
    if (const auto filter = FileDialogService::allowedTypesFilter(allowedExtensions, typesName))
        dialog.setNameFilter(*filter);
    // Added only to a typed name without a suffix: with "mp4" first in the list, "clip" becomes
    // "clip.mp4" while "clip.mov" stays.
    if (!allowedExtensions.isEmpty())
        dialog.setDefaultSuffix(allowedExtensions.constFirst());
    const QString target = startFolder().savePath(defaultName);
    // The proposed path is split for the dialog: "/a/clip.mp4" opens folder "/a" with "clip.mp4"
    // filled in as the name.
    dialog.setDirectory(QFileInfo(target).absolutePath());
    dialog.selectFile(QFileInfo(target).fileName());
    return run(dialog, false);
}
