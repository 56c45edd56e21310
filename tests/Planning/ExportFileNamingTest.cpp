#include "Planning/ExportFileNaming.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace N = ExportFileNaming;

namespace {

QString videoFileName(const QString &prefix, const QString &time, std::optional<qint64> number,
                      const std::optional<QString> &name, const QString &extension)
{
    return N::plannedVideoFileName(prefix, time, number, name, extension).name;
}

QString audioFileName(const QString &prefix, const QString &time, const QString &suffix,
                      const std::optional<QString> &name, const QString &extension)
{
    return N::plannedAudioFileName(prefix, time, suffix, name, extension).name;
}

} // namespace

TEST(ExportFileNamingTest, UserTextNeverLeavesThePlannedFolder)
{
    const QString dir = "/media/out/clip/A";
    const QString hostile[] = {"../../etc/passwd", "..", ".", "a/b", "a\\b", QString("x") + QChar(0) + "y",
                               "tab\there", "line\nbreak", QStringLiteral("c1\u0085"), "/", "//..//"};
    for (const QString &name : hostile) {
        for (const QString &prefix : hostile) {
            const QString file = videoFileName(prefix, "091612", 3, name, ".mp4");
            const QString path = N::outputPath(dir, file);
            EXPECT_FALSE(file.contains('/') || file.contains('\\')) << file.toStdString();
            EXPECT_EQ(QFileInfo(QDir::cleanPath(path)).absolutePath(), dir) << path.toStdString();
            const QString audio = audioFileName(prefix, "091612", "-2", name, ".aac");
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
    EXPECT_EQ(videoFileName("clip", "140615", 3, QString("intro"), ".mp4"), "clip_140615-3-intro.mp4");
    EXPECT_EQ(videoFileName("cam", "091612", std::nullopt, QString("goal"), ".mov"), "cam_091612-goal.mov");
    EXPECT_EQ(videoFileName("cam", "091612", std::nullopt, QString(""), ".mp4"), "cam_091612.mp4");
    EXPECT_EQ(videoFileName("cam", "091612", 1, std::nullopt, ".mp4"), "cam_091612-1.mp4");
    EXPECT_EQ(videoFileName(QStringLiteral("片段 1.0"), "000000", 2, QString("a.b..c"), ".mp4"),
              QStringLiteral("片段 1.0_000000-2-a.b..c.mp4"));
    EXPECT_EQ(audioFileName("clip", "101010", "", QString("voice"), ".m4a"), "clip_101010-voice.m4a");
    EXPECT_EQ(N::safeFileNamePart("a/b\\c"), "a_b_c");
    EXPECT_EQ(N::safePathComponent(".."), "__");
    EXPECT_EQ(N::safePathComponent("..."), "...");
}

// The characters a USB stick (FAT, exFAT) or a Windows share refuses never
// reach a name: an export there would fail after the encode.
TEST(ExportFileNamingTest, CharactersOtherFileSystemsRefuseAreReplaced)
{
    EXPECT_EQ(videoFileName("Call 10:30", "101010", 2, QStringLiteral("Q&A: \"why?\" <3 | *all*"), ".mp4"),
              QStringLiteral("Call 10_30_101010-2-Q&A_ _why__ _3 _ _all_.mp4"));
    EXPECT_EQ(audioFileName("a|b", "101010", "-1", QStringLiteral("c>d"), ".m4a"), "a_b_101010-1-c_d.m4a");
    // The folder named after the video follows the same rule.
    EXPECT_EQ(N::safePathComponent("Screen 10:30:00"), "Screen 10_30_00");
}

// However long the segment's name or prefix, the file's name stays within
// the 255 bytes a file system allows: the user's text is shortened at a whole
// character, and the time, the number and the extension are kept.
TEST(ExportFileNamingTest, ALongNameIsShortenedKeepingTimeNumberAndExtension)
{
    const QString name221 = QString(180, u'a') + QString(41, QChar(0x00E9)); // 221 characters, 262 bytes
    const QString cjk = QString(200, QChar(0x7247));                         // 600 bytes
    const QString emoji = QString(100, u'x') + QStringLiteral("👍🏽").repeated(60); // surrogate pairs and modifiers
    const QString combining = QString(240, u'e') + QStringLiteral("e\u0301").repeated(20);
    const struct {
        const char *what;
        QString prefix;
        std::optional<qint64> number;
        QString name;
        QString extension;
        QString keptEnd; // what the name ends in
    } cases[] = {
        {"a 221-character name", "cam", 12, name221, ".mp4", "-12-"},
        {"a name in CJK", "cam", 3, cjk, ".mov", "-3-"},
        {"emoji with modifiers", "cam", 1, emoji, ".mp4", "-1-"},
        {"accents as combining marks", "cam", std::nullopt, combining, ".mp4", "cam_091612-"},
        {"a long prefix and no name", QString(300, u'p'), 7, QString(), ".mp4", "_091612-7"},
        {"a pasted page", "cam", 2, QString(100000, u'z'), ".mp4", "-2-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const N::FileName planned = N::plannedVideoFileName(c.prefix, "091612", c.number, c.name, c.extension);
        EXPECT_TRUE(planned.shortened);
        EXPECT_LE(planned.name.toUtf8().size(), N::maxFileNameBytes);
        EXPECT_GE(planned.name.toUtf8().size(), N::maxFileNameBytes - 8) << "only what did not fit goes";
        EXPECT_TRUE(planned.name.endsWith(c.extension)) << planned.name.toStdString();
        EXPECT_TRUE(planned.name.contains(c.keptEnd)) << planned.name.toStdString();
        // Whole characters only: the name is valid text, and no accent or
        // emoji modifier is left without what it belongs to.
        EXPECT_EQ(QString::fromUtf8(planned.name.toUtf8()), planned.name);
        const QString stem = planned.name.chopped(c.extension.size());
        EXPECT_FALSE(stem.endsWith(QChar(0x0301)) && !stem.chopped(1).endsWith(u'e'));
        EXPECT_FALSE(stem.back().isHighSurrogate());
        EXPECT_FALSE(stem.endsWith(QStringLiteral("👍")));
        if (!c.name.isEmpty()) {
            EXPECT_TRUE(c.name.startsWith(stem.mid(stem.indexOf(c.keptEnd) + c.keptEnd.size())));
        }
        const N::FileName audio =
            N::plannedAudioFileName(c.prefix, "091612", QStringLiteral("-%1").arg(c.number.value_or(1)), c.name, ".m4a");
        EXPECT_TRUE(audio.shortened);
        EXPECT_LE(audio.name.toUtf8().size(), N::maxFileNameBytes);
        EXPECT_TRUE(audio.name.endsWith(QStringLiteral(".m4a")));
    }
    // A name that fits exactly is not touched.
    const QString fits = QString(255 - int(QByteArray("cam_091612-1-.mp4").size()), u'f');
    const N::FileName exact = N::plannedVideoFileName("cam", "091612", 1, fits, ".mp4");
    EXPECT_FALSE(exact.shortened);
    EXPECT_EQ(exact.name, "cam_091612-1-" + fits + ".mp4");
    EXPECT_TRUE(N::plannedVideoFileName("cam", "091612", 1, fits + u'f', ".mp4").shortened);
}
