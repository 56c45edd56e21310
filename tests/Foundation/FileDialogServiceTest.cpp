#include "Foundation/FileDialogService.h"
#include "Foundation/FileDialogStartFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

TEST(FileDialogService, FilterListsEachExtensionInBothCases)
{
    struct Case {
        QStringList extensions;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {{QStringLiteral("json")}, QStringLiteral("*.json *.JSON")},
        {{QStringLiteral("json"), QStringLiteral("srt"), QStringLiteral("vtt")},
         QStringLiteral("*.json *.JSON *.srt *.SRT *.vtt *.VTT")},
        {{QStringLiteral("MP4"), QStringLiteral("mov")}, QStringLiteral("*.mp4 *.MP4 *.mov *.MOV")},
        {{QStringLiteral("json"), QStringLiteral("JSON")}, QStringLiteral("*.json *.JSON")},
        {{QStringLiteral("7z")}, QStringLiteral("*.7z *.7Z")},
        {{QStringLiteral("tar.gz")}, QStringLiteral("*.tar.gz *.TAR.GZ")},
        // No extensions: no filter.
        {{}, std::nullopt},
        // One unusable extension drops the whole filter, not just itself.
        {{QStringLiteral("json"), QString()}, std::nullopt},
        {{QStringLiteral("json"), QStringLiteral("s t")}, std::nullopt},
        {{QStringLiteral("json"), QStringLiteral("*")}, std::nullopt},
        {{QStringLiteral("a/b")}, std::nullopt},
        {{QStringLiteral(".json")}, std::nullopt},
        {{QStringLiteral("json);;All (*")}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileDialogService::allowedTypesFilter(c.extensions), c.expected) << c.extensions.join(u',').toStdString();
}

TEST(FileDialogService, NamedFilterKeepsItsNameFromSplittingTheFilter)
{
    const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    const QString patterns = QStringLiteral("*.mp4 *.MP4 *.mov *.MOV *.m4v *.M4V");
    struct Case {
        QString name;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("Videos"), QStringLiteral("Videos (") + patterns + QLatin1Char(')')},
        {QStringLiteral("视频"), QStringLiteral("视频 (") + patterns + QLatin1Char(')')},
        {QStringLiteral("  Video  files "), QStringLiteral("Video files (") + patterns + QLatin1Char(')')},
        // A name from a user's pack cannot add a filter of its own or end this one early.
        {QStringLiteral("Videos;;All (*)"), QStringLiteral("VideosAll * (") + patterns + QLatin1Char(')')},
        {QStringLiteral("Vi\ndeos\t"), QStringLiteral("Videos (") + patterns + QLatin1Char(')')},
        // Nothing left of the name: the bare patterns.
        {QString(), patterns},
        {QStringLiteral(" ();; "), patterns},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileDialogService::allowedTypesFilter(videos, c.name), c.expected) << c.name.toStdString();
    // An unusable extension still drops the whole filter, name and all.
    EXPECT_EQ(FileDialogService::allowedTypesFilter({QStringLiteral("mp4"), QString()}, QStringLiteral("Videos")),
              std::nullopt);
}

// A panel starts in the open video's folder, else in the folder of the last
// choice made in a panel, else at home; a folder that is gone is passed over.
TEST(FileDialogStartFolder, VideoFolderThenLastFolderThenHome)
{
    QTemporaryDir videos;
    QTemporaryDir chosen;
    const QString video = videos.filePath(QStringLiteral("clip.mp4"));
    const QString goneVideo = videos.filePath(QStringLiteral("unplugged/clip.mp4"));
    const QString chosenFile = chosen.filePath(QStringLiteral("subs.srt"));
    const QString gone = chosen.filePath(QStringLiteral("gone"));
    struct Case {
        const char *name;
        QString video;
        std::optional<std::pair<QString, bool>> choice; // path, is a folder
        QString expected;
    };
    const QList<Case> cases = {
        {"nothing known", QString(), std::nullopt, QDir::homePath()},
        {"an open video", video, std::nullopt, videos.path()},
        {"the video before the last choice", video, std::pair{chosenFile, false}, videos.path()},
        {"a chosen file's folder", QString(), std::pair{chosenFile, false}, chosen.path()},
        {"a chosen folder itself", QString(), std::pair{chosen.path(), true}, chosen.path()},
        {"a video whose folder is gone", goneVideo, std::pair{chosenFile, false}, chosen.path()},
        {"a last folder that is gone", QString(), std::pair{gone, true}, QDir::homePath()},
        {"a relative choice is no folder", QString(), std::pair{QStringLiteral("subs.srt"), false}, QDir::homePath()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogStartFolder start;
        const QString open = c.video;
        start.setOpenVideoPath([open] { return open; });
        if (c.choice)
            start.noteChosen(c.choice->first, c.choice->second);
        EXPECT_EQ(QDir(start.folder()).absolutePath(), QDir(c.expected).absolutePath());
    }
}

// A save panel's default name lands in the start folder; a full path stays.
TEST(FileDialogStartFolder, SavePathPutsABareNameInTheStartFolder)
{
    QTemporaryDir videos;
    FileDialogStartFolder start;
    const QString video = videos.filePath(QStringLiteral("clip.mp4"));
    start.setOpenVideoPath([video] { return video; });
    const struct {
        QString defaultName;
        QString expected;
    } cases[] = {
        {QStringLiteral("clip.srt"), videos.filePath(QStringLiteral("clip.srt"))},
        {QStringLiteral("/elsewhere/clip.srt"), QStringLiteral("/elsewhere/clip.srt")},
        // A name, not a path into a folder "a".
        {QStringLiteral("a/b:c.json"), videos.filePath(QStringLiteral("a-b:c.json"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(start.savePath(c.defaultName), c.expected) << c.defaultName.toStdString();
}
