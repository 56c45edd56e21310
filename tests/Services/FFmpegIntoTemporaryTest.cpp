// ffmpeg writes an output into its temporary without truncating it: what an
// earlier run left there, shorter or longer than the output, leaves no trace.
#include "Services/FFmpegIntoTemporary.h"

#include "Foundation/OutputTemporary.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// An unreadable file gives the same empty bytes as an empty one, so two failed reads would compare
// equal.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList copyInto(const QString &source, const QString &output)
{
    // Bitexact keeps run-dependent data out of the copy, so two runs on the same clip can be
    // compared byte for byte. With faststart ffmpeg goes back over what it wrote to bring the
    // index to the front. The output path has to stay last.
    return {QStringLiteral("-i"),      source,          QStringLiteral("-c"),        QStringLiteral("copy"),
            QStringLiteral("-fflags"), QStringLiteral("+bitexact"), QStringLiteral("-movflags"),
            QStringLiteral("+faststart"), output};
}

} // namespace

TEST(FFmpegIntoTemporaryTest, WhatAnEarlierRunLeftLeavesNoTrace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 2.0));
    const QString reference = dir.filePath(QStringLiteral("reference.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg(copyInto(clip, reference)));
    const QByteArray expected = contents(reference);
    // Rules out an empty reference, against which an empty output would pass.
    ASSERT_GT(expected.size(), 1000);

    const QString output = dir.filePath(QStringLiteral("out.mp4"));
    // Nothing, less than the output (200 bytes against more than 1000) and three times the output.
    // Only the last could leave a tail behind the new end.
    for (const qsizetype left : {qsizetype(0), qsizetype(200), expected.size() * 3}) {
        SCOPED_TRACE(left);
        OutputTemporary temporary(output);
        ASSERT_EQ(temporary.error(), 0);
        {
            // The inner scope closes the file, so the old bytes are written out before ffmpeg
            // opens it.
            QFile part(temporary.path());
            ASSERT_TRUE(part.open(QIODevice::WriteOnly));
            part.write(QByteArray(left, 'x'));
        }
        const QStringList arguments = FFmpegIntoTemporary::arguments(temporary, copyInto(clip, temporary.path()));
        // The option goes directly before the output path, since ffmpeg applies output options to
        // the file named after them.
        EXPECT_EQ(arguments.mid(arguments.size() - 3),
                  (QStringList{QStringLiteral("-truncate"), QStringLiteral("0"), temporary.path()}));
        ASSERT_TRUE(TestMedia::ffmpeg(arguments));
        ASSERT_EQ(temporary.commit(), 0);
        EXPECT_EQ(contents(output), expected);
    }

    // A run that writes elsewhere is left as it is.
    OutputTemporary temporary(output);
    const QStringList elsewhere = copyInto(clip, dir.filePath(QStringLiteral("other.mp4")));
    EXPECT_EQ(FFmpegIntoTemporary::arguments(temporary, elsewhere), elsewhere);
}
