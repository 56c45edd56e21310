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
