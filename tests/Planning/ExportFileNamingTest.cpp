#include "Planning/ExportFileNaming.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace N = ExportFileNaming;

TEST(ExportFileNamingTest, UserTextNeverLeavesThePlannedFolder)
{
    const QString dir = "/media/out/clip/A";
    const QString hostile[] = {"../../etc/passwd", "..", ".", "a/b", "a\\b", QString("x") + QChar(0) + "y",
                               "tab\there", "line\nbreak", QStringLiteral("c1\u0085"), "/", "//..//"};
    for (const QString &name : hostile) {
        for (const QString &prefix : hostile) {
            const QString file = N::videoFileName(prefix, "091612", 3, name, ".mp4");
            const QString path = N::outputPath(dir, file);
            EXPECT_FALSE(file.contains('/') || file.contains('\\')) << file.toStdString();
            EXPECT_EQ(QFileInfo(QDir::cleanPath(path)).absolutePath(), dir) << path.toStdString();
            const QString audio = N::audioFileName(prefix, "091612", "-2", name, ".aac");
            EXPECT_EQ(QFileInfo(QDir::cleanPath(N::outputPath(dir, audio))).absolutePath(), dir);
            for (QChar c : file + audio)
                EXPECT_FALSE(c.unicode() < 32 || c.category() == QChar::Other_Control) << file.toStdString();
        }
    }
    // A whole file name of dots cannot name the folder itself or its parent.
    EXPECT_EQ(N::outputPath(dir, ".."), "/media/out/clip/A/__");
    EXPECT_EQ(N::outputPath(dir + "/", "a/b.mp4"), "/media/out/clip/A/a_b.mp4");
}

TEST(ExportFileNamingTest, OrdinaryNamesAreKept)
{
    EXPECT_EQ(N::videoFileName("clip", "140615", 3, QString("intro"), ".mp4"), "clip_140615-3-intro.mp4");
    EXPECT_EQ(N::videoFileName("cam", "091612", std::nullopt, QString("goal"), ".mov"), "cam_091612-goal.mov");
    EXPECT_EQ(N::videoFileName("cam", "091612", std::nullopt, QString(""), ".mp4"), "cam_091612.mp4");
    EXPECT_EQ(N::videoFileName("cam", "091612", 1, std::nullopt, ".mp4"), "cam_091612-1.mp4");
    EXPECT_EQ(N::videoFileName(QStringLiteral("片段 1.0"), "000000", 2, QString("a.b..c"), ".mp4"),
              QStringLiteral("片段 1.0_000000-2-a.b..c.mp4"));
    EXPECT_EQ(N::audioFileName("clip", "101010", "", QString("voice"), ".m4a"), "clip_101010-voice.m4a");
    EXPECT_EQ(N::safeFileNamePart("a/b\\c"), "a_b_c");
    EXPECT_EQ(N::safePathComponent(".."), "__");
    EXPECT_EQ(N::safePathComponent("..."), "...");
}
