#include "Desktop/QtFileDialogService.h"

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
    QFile(file).open(QIODevice::WriteOnly);

    QtFileDialogService service;
    whenDialogShows([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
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
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Use This Folder"));
        dialog->selectFile(out);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
    });
    EXPECT_EQ(service.chooseDirectory(QStringLiteral("Destination"), dir.path(), QStringLiteral("Use This Folder")),
              out);

    // Without a prompt the panel keeps its own accept button.
    QString ownAccept;
    whenDialogShows([&](QFileDialog *dialog) {
        ownAccept = dialog->labelText(QFileDialog::Accept);
        dialog->reject();
    });
    EXPECT_EQ(service.chooseDirectory(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_NE(ownAccept, QStringLiteral("Use This Folder"));
}

// A panel opened with no video and no earlier choice starts at home, not in
// the folder the process happened to be started from; with a video open it
// starts beside the video, and once the video is closed in the folder of the
// last choice. A save panel lists its types under their name.
TEST(QtFileDialogService, PanelsStartBesideTheVideoThenInTheLastFolder)
{
    QTemporaryDir workingDirectory;
    QTemporaryDir videos;
    QTemporaryDir chosen;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingDirectory.path()));
    const QString picked = chosen.filePath(QStringLiteral("talk.srt"));
    QFile(picked).open(QIODevice::WriteOnly);

    QtFileDialogService service;
    QString openVideo;
    service.startFolder().setOpenVideoPath([&openVideo] { return openVideo; });
    const auto startedIn = [](QFileDialog *dialog) { return QDir(dialog->directory()).absolutePath(); };

    whenDialogShows([&](QFileDialog *dialog) {
        EXPECT_EQ(startedIn(dialog), QDir(QDir::homePath()).absolutePath());
        dialog->reject();
    });
    EXPECT_EQ(service.chooseOpenURL({QStringLiteral("srt")}, QStringLiteral("Subtitles"), std::nullopt), std::nullopt);

    openVideo = videos.filePath(QStringLiteral("talk.mp4"));
    whenDialogShows([&](QFileDialog *dialog) {
        EXPECT_EQ(startedIn(dialog), QDir(videos.path()).absolutePath());
        dialog->setDirectory(chosen.path());
        dialog->selectFile(picked);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
    });
    EXPECT_EQ(service.chooseOpenURL({QStringLiteral("srt")}, QStringLiteral("Subtitles"), std::nullopt), picked);

    openVideo.clear();
    whenDialogShows([&](QFileDialog *dialog) {
        EXPECT_EQ(startedIn(dialog), QDir(chosen.path()).absolutePath());
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Subtitles (*.vtt *.VTT)")});
        EXPECT_EQ(dialog->selectedFiles(), QStringList{chosen.filePath(QStringLiteral("talk.vtt"))});
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_EQ(service.chooseSaveURL(QStringLiteral("talk.vtt"), {QStringLiteral("vtt")}, QStringLiteral("Subtitles"),
                                    std::nullopt),
              chosen.filePath(QStringLiteral("talk.vtt")));
    QDir::setCurrent(previous);
}
