/*
 * Feeds hand-written FFmpeg stderr bytes to the reader and checks the snapshots its callback gets
 * and the counts in its result. A test builds a fresh Collected, calls feed one or more times and
 * then finish, which handles a last line that has no ending. Snapshots arrive while bytes are
 * being fed, whereas the counts are read after finish. The static helpers for diagnostic lines and
 * the progress summary are also called directly.
 */
#include "Services/FFmpegStderrReader.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

struct Collected {
    QList<FFmpegProgress> snapshots;
    // The callback holds this, so a Collected must stay where it was built: a copy's reader would
    // still append to the first one's list. snapshots is declared first so that it outlives the
    // reader.
    FFmpegStderrReader reader{[this](const FFmpegProgress &p) { snapshots << p; }};
};

QList<qint64> outTimes(const QList<FFmpegProgress> &snapshots)
{
    QList<qint64> result;
    for (const FFmpegProgress &p : snapshots)
        result << p.outTimeMs;
    return result;
}

} // namespace

TEST(FFmpegStderrReader, DeliversOneSnapshotPerOutTimeWithKeysReadSoFar)
{
    Collected c;
    c.reader.feed("frame=10\nfps=25\nout_time=00:00:00.400000\nout_time_ms=400000\nspeed=1x\nprogress=continue\n"
                  "frame=20\nout_time_ms=800000\nprogress=end\n");
    c.reader.finish();
    ASSERT_EQ(c.snapshots.size(), 2);
    EXPECT_EQ(c.snapshots[0].frame, "10");
    EXPECT_EQ(c.snapshots[0].speed, ""); // came after out_time_ms in its block
    EXPECT_EQ(c.snapshots[1].frame, "20");
    // The second block has no speed line, so 1x is carried over from the first block.
    EXPECT_EQ(c.snapshots[1].speed, "1x");
    for (const FFmpegProgress &p : c.snapshots)
        EXPECT_FALSE(p.hasUpdate);
    EXPECT_TRUE(c.reader.result().sawProgressEnd);
    // Six lines in the first block and three in the second; the progress lines count too.
    EXPECT_EQ(c.reader.result().lineCount, 9);
    EXPECT_EQ(c.reader.result().bytesRead,
              qint64(strlen("frame=10\nfps=25\nout_time=00:00:00.400000\nout_time_ms=400000\nspeed=1x\n"
                            "progress=continue\nframe=20\nout_time_ms=800000\nprogress=end\n")));
}

TEST(FFmpegStderrReader, SplitsOnCarriageReturnsAndHandlesTheLastUnterminatedLine)
{
    Collected c;
    c.reader.feed("out_time_ms=1000\rout_time_ms=2000\r\n   \t \n\r\rout_time_ms=3000");
    // 3000 has no line end yet, so it is held back until finish.
    EXPECT_EQ(outTimes(c.snapshots), (QList<qint64>{1000, 2000}));
    c.reader.finish();
    EXPECT_EQ(outTimes(c.snapshots), (QList<qint64>{1000, 2000, 3000}));
    EXPECT_EQ(c.reader.result().lineCount, 3); // the blank line is not counted
}

TEST(FFmpegStderrReader, LinesSplitAcrossBlocksAreJoined)
{
    const QByteArray text = "frame=5\nout_time_ms=123456\nspeed=0.5x\nout_time_ms=234567\n";
    Collected whole;
    whole.reader.feed(text);
    whole.reader.finish();
    Collected bytewise;
    // The view points at the loop variable, which changes on the next pass, so the reader must
    // have taken the byte by the time feed returns.
    for (char ch : text)
        bytewise.reader.feed(QByteArrayView(&ch, 1));
    bytewise.reader.finish();
    EXPECT_EQ(bytewise.snapshots, whole.snapshots);
    EXPECT_EQ(outTimes(bytewise.snapshots), (QList<qint64>{123456, 234567}));
}

TEST(FFmpegStderrReader, DropsLinesThatAreNotUtf8)
{
    Collected c;
    // In the third line \xc3 opens a two-byte sequence that \x28 cannot continue. Lines one, four
    // and five remain, hence a count of 3.
    c.reader.feed("out_time_ms=1\n\xff\xfe out_time_ms=2 error\nout_time_ms=\xc3\x28\nout_time_ms=3\n"
                  "\xe6\x96\x87 error here\n");
    c.reader.finish();
    EXPECT_EQ(outTimes(c.snapshots), (QList<qint64>{1, 3}));
    EXPECT_EQ(c.reader.result().lineCount, 3);
    EXPECT_EQ(c.reader.result().diagnosticCount, 1); // only the valid UTF-8 line
}

TEST(FFmpegStderrReader, CountsEveryDiagnosticLine)
{
    Collected c;
    QByteArray text;
    for (int i = 0; i < 15; ++i)
        text += "[h264] Error while decoding frame " + QByteArray::number(i) + "\n";
    text += "Input #0, lavfi\nStream mapping: No Such filter\n";
    c.reader.feed(text);
    c.reader.finish();
    // The 15 numbered lines and one of the two lines added after them.
    EXPECT_EQ(c.reader.result().diagnosticCount, 16);
    EXPECT_EQ(c.reader.result().lineCount, 17);
}

TEST(FFmpegStderrReader, ANoSpaceLineMarksTheRunAsOutOfSpace)
{
    struct Case {
        const char *text;
        bool outOfSpace;
        bool trailerFailed = false;
    };
    // The two flags are independent: a full quota also counts as out of space, and a failed
    // trailer is marked whatever its cause.
    const Case cases[] = {
        {"frame=12\nav_interleaved_write_frame(): No space left on device\n", true},
        {"Error writing trailer of /x/a.mp4: No space left on device", true, true}, // no line end
        {"[mp4 @ 0x1] Error closing file: Disk quota exceeded\n", true},
        {"Error opening output /x/a.mp4: Permission denied\n", false},
        {"Error writing trailer of /x/a.mp4: Invalid argument\n", false, true},
        {"frame=1\nprogress=end\n", false},
    };
    for (const Case &c : cases) {
        Collected collected;
        collected.reader.feed(QByteArray(c.text));
        collected.reader.finish();
        EXPECT_EQ(collected.reader.result().outOfSpace, c.outOfSpace) << c.text;
        EXPECT_EQ(collected.reader.result().trailerFailed, c.trailerFailed) << c.text;
    }
}

TEST(FFmpegStderrReader, DiagnosticWordsMatchAnywhereInAnyCase)
{
    for (const char *line : {"ERRORS found", "Invalid data", "Conversion failed!", "cannot open", "Unable to",
                             "No such file", "Encoder not found", "deprecated pixel format", "Warning: x",
                             "corrupt decoded frame", "frame skipped", "failure",
                             "Could not find tag for codec vp8 in stream #0, codec not currently supported in container",
                             "Unsupported codec", "Not yet implemented in FFmpeg", "Unrecognized option 'x'."})
        EXPECT_TRUE(FFmpegStderrReader::isDiagnosticLine(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(FFmpegStderrReader::isDiagnosticLine(u"frame=12"));
}

TEST(FFmpegStderrReader, AVeryLongUnterminatedLineIsDroppedNotHeld)
{
    Collected c;
    const QByteArray junk(FFmpegStderrReader::maxPendingBytes + 10, 'x');
    c.reader.feed(junk);
    // The 1000 bytes still belong to the overlong line, so the newline after them ends the dropped
    // line and only the out_time_ms line is counted.
    c.reader.feed(QByteArray(1000, 'y') + "\nout_time_ms=42\n");
    c.reader.finish();
    EXPECT_EQ(outTimes(c.snapshots), (QList<qint64>{42}));
    EXPECT_EQ(c.reader.result().lineCount, 1);
}

TEST(FFmpegStderrReader, SummaryNamesTheLastProgress)
{
    Collected c;
    EXPECT_EQ(FFmpegStderrReader::progressSummary(c.reader.progress()), "无进度信息");
    // There is no out_time_ms line here, yet the values are kept for the summary; keys that were
    // not read, such as fps, are left out of it.
    c.reader.feed("frame=7\nspeed=N/A\nout_time=00:00:00.28\n");
    c.reader.finish();
    EXPECT_EQ(c.reader.result().lastProgress, "frame=7 speed=N/A out_time=00:00:00.28");
    EXPECT_TRUE(c.reader.result().summary().contains("最后进度=frame=7"));
}
