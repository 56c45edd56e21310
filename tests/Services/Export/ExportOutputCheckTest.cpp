#include "Services/Export/ExportOutputCheck.h"

#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// An output cut short (a disk that filled, a writer that stopped) is not
// whole wherever its index stands: behind the samples it is lost with the
// end of the file, in front of them it lists samples the file lacks.
TEST(ExportOutputCheck, AnOutputCutShortIsNotWholeWhereverItsIndexStands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ExportOutputCheck::Expected expected;
    expected.video = 1;
    expected.audio = 1;
    expected.frames = 22;
    for (const bool inFront : {true, false}) {
        SCOPED_TRACE(inFront ? "index in front" : "index at the end");
        const QString whole = dir.filePath(inFront ? QStringLiteral("front.mp4") : QStringLiteral("end.mp4"));
        QStringList arguments{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                              "sine=frequency=440", "-frames:v", "22", "-t", "0.88", "-c:v", "libx264", "-c:a", "aac"};
        if (inFront)
            arguments << "-movflags" << "+faststart";
        ASSERT_TRUE(TestMedia::ffmpeg(arguments << whole));
        EXPECT_EQ(ExportOutputCheck::shortfall(whole, QStringLiteral("whole.mp4"), expected), std::nullopt);

        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (int sixths = 1; sixths <= 5; ++sixths) {
            SCOPED_TRACE(sixths);
            const QString cut = dir.filePath(QStringLiteral("cut-%1-%2.mp4").arg(inFront).arg(sixths));
            QFile out(cut);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes.left(bytes.size() * sixths / 6));
            out.close();
            EXPECT_NE(ExportOutputCheck::shortfall(cut, QStringLiteral("cut.mp4"), expected), std::nullopt);
        }
    }
}

// An output judged by its sound (an audio extract) is kept when what decodes
// of it runs as long as its segment but for the packets at its ends; an
// empty file, a sound that decodes with errors, or one that runs off its
// segment is not. A sound whose source's length is not known may end early.
TEST(ExportOutputCheck, AnOutputJudgedByItsSoundHoldsItsSegmentsLength)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty.aac"));
    const QString written = dir.filePath(QStringLiteral("sound.aac"));
    for (const auto &[path, bytes] : {std::pair{empty, QByteArray()}, std::pair{written, QByteArray("sound")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    struct Case {
        const char *what;
        QString path;
        ExportOutputCheck::DecodedSound sound;
        bool mayEndEarly;
        bool kept;
    };
    const Case cases[] = {
        {"as long", written, {10.02, false}, false, true},
        {"a packet short", written, {9.95, false}, false, true},
        {"empty", empty, {10, false}, false, false},
        {"with errors", written, {10, true}, false, false},
        {"a second short", written, {9, false}, false, false},
        {"a second long", written, {11, false}, false, false},
        {"short, may end early", written, {4, false}, true, true},
        {"long, may end early", written, {11, false}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExportOutputCheck::Expected expected;
        expected.soundLength = 10;
        expected.soundMayEndEarly = c.mayEndEarly;
        EXPECT_EQ(ExportOutputCheck::shortfall(c.path, QStringLiteral("sound.aac"), expected, c.sound) == std::nullopt,
                  c.kept);
    }
}
