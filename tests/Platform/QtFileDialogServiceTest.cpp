/*
 * Drives real Qt file dialogs to check how the service sets them up and what it returns on accept
 * and on cancel. The service call blocks until its dialog closes, so a test first arms a timer
 * with whenDialogShows, then makes the call. The timer fires inside the dialog's own event loop,
 * checks the dialog and closes it, which lets the call return.
 */
#include "Platform/Widgets/QtFileDialogService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Runs `inspect` on the modal file dialog as soon as it is up; `inspect` must
// close it (accept or reject).
void whenDialogShows(const std::function<void(QFileDialog *)> &inspect)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before inspect runs, so a further tick cannot inspect the dialog twice.
            // Deletion is deferred because this code runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            inspect(dialog);
        }
    });
    poll->start(5);
}

} // namespace

TEST(QtFileDialogService, OpenPanelFiltersByExtensionAndReturnsTheChosenFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pack.json"));
    // The panel accepts existing files only, so the file has to be on disk before it is selected.
    QFile(file).open(QIODevice::WriteOnly);

    QtFileDialogService service;
    whenDialogShows([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // Each extension is listed in lower and upper case, so PACK.JSON is offered even where
        // matching respects case.
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Packs (*.json *.JSON *.srt *.SRT)")});
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a pack"));
        dialog->setDirectory(dir.path());
        dialog->selectFile(file);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
    });
    EXPECT_EQ(service.chooseOpenURL({QStringLiteral("json"), QStringLiteral("srt")}, QStringLiteral("Packs"),
                                    QStringLiteral("Choose a pack")),
              file);

    // A list with an unusable extension leaves the panel unfiltered; cancelling gives none.
    whenDialogShows([&](QFileDialog *dialog) {
        EXPECT_FALSE(dialog->nameFilters().join(u' ').contains(QStringLiteral("*.json")));
        dialog->reject();
    });
    EXPECT_EQ(service.chooseOpenURL({QStringLiteral("json"), QString()}, QStringLiteral("Packs"), std::nullopt),
              std::nullopt);
}

TEST(QtFileDialogService, FolderPanelStartsInTheDefaultFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    const QString out = dir.filePath(QStringLiteral("out"));

    QtFileDialogService service;
    whenDialogShows([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(dir.path()).absolutePath());
        dialog->selectFile(out);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
    });
    EXPECT_EQ(service.chooseDirectory(QStringLiteral("Destination"), dir.path()), out);

    whenDialogShows([](QFileDialog *dialog) { dialog->reject(); });
    // Cancelling gives no value, also when neither a title nor a start folder was passed.
    EXPECT_EQ(service.chooseDirectory(std::nullopt, std::nullopt), std::nullopt);
}
