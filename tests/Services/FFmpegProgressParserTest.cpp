/*
 * Checks how single key=value lines of ffmpeg's progress output are gathered into one
 * FFmpegProgress. The parser changes the snapshot it is handed, so fields build up over several
 * lines and keep their last value when a line brings nothing usable. A readable out_time_ms is
 * what raises hasUpdate in these tests; the other fields are stored without announcing anything.
 */
#include "Foundation/FormatUtils.h"
#include "Models/FFmpegProgressParser.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The snapshot is taken by value: the caller's own stays as it was, and a test that goes on from
// an earlier state has to assign the result.
FFmpegProgress parseAll(const QStringList &lines, FFmpegProgress progress = {})
{
    for (const QString &line : lines)
        FFmpegProgressParser::parse(line, progress);
    return progress;
}

} // namespace

TEST(FFmpegProgressParser, TakesFirstWordOfFrameFpsBitrateAndSpeed)
{
    // ffmpeg pads some values with blanks, so the bitrate's two leading spaces are skipped before
    // its word is taken.
    const FFmpegProgress p = parseAll({"frame=120", "fps=29.97", "bitrate=  812.3kbits/s", "speed=1.02x"});
    EXPECT_EQ(p.frame, "120");
    EXPECT_EQ(p.fps, "29.97");
    EXPECT_EQ(p.bitrate, "812.3kbits/s");
    EXPECT_EQ(p.speed, "1.02x");
    EXPECT_FALSE(p.hasUpdate);
}

TEST(FFmpegProgressParser, EmptyValuesKeepTheLastWordButNotAvailableIsStored)
{
    FFmpegProgress p = parseAll({"frame=120", "fps=25", "speed=2x"});
    // A blank value has no first word, so 120 and 25 survive. "N/A" is a word like any other and
    // replaces 2x.
    p = parseAll({"frame=", "fps=   ", "speed=N/A", "bitrate=N/A"}, p);
    EXPECT_EQ(p.frame, "120");
    EXPECT_EQ(p.fps, "25");
    EXPECT_EQ(p.speed, "N/A");
    EXPECT_EQ(p.bitrate, "N/A");
}

TEST(FFmpegProgressParser, TotalSizeIsFormattedAndOnlyTakenWhenNumeric)
{
    FFmpegProgress p = parseAll({"total_size=1048576"});
    EXPECT_EQ(p.totalSize, FormatUtils::fileSize(1048576));
    EXPECT_EQ(p.totalSize, "1.00MiB");
    // The value must be a number as a whole, so "12 34" is refused rather than read as 12, and
    // twenty nines exceed 64 bits. After each of them the 1.00MiB from before still stands.
    for (const char *bad : {"total_size=N/A", "total_size=", "total_size=12 34", "total_size=99999999999999999999"}) {
        FFmpegProgressParser::parse(QString::fromLatin1(bad), p);
        EXPECT_EQ(p.totalSize, "1.00MiB") << bad;
    }
    FFmpegProgressParser::parse(u"total_size=+512", p);
    EXPECT_EQ(p.totalSize, "512B");
}

TEST(FFmpegProgressParser, OutTimeIsTakenWholeAndOutTimeMsMarksAnUpdate)
{
    FFmpegProgress p = parseAll({"out_time=00:00:01.500000"});
    EXPECT_EQ(p.outTime, "00:00:01.500000");
    EXPECT_FALSE(p.hasUpdate);

    FFmpegProgressParser::parse(u"out_time_ms=1500000", p);
    EXPECT_EQ(p.outTimeMs, 1500000);
    EXPECT_TRUE(p.hasUpdate);

    // Unlike frame and fps, an empty out_time does replace the earlier value.
    FFmpegProgressParser::parse(u"out_time=", p);
    EXPECT_EQ(p.outTime, "");
}

TEST(FFmpegProgressParser, OutTimeMsIgnoresUnreadableValuesAndTakesNegatives)
{
    // Each case starts from 7, a value no line carries, so a 7 afterwards means the line was
    // ignored. The two longest numbers are the largest qint64 and one above it: the first is
    // taken, the second overflows and changes nothing.
    struct Case {
        const char *line;
        qint64 expected;
        bool update;
    } cases[] = {
        {"out_time_ms=N/A", 7, false},
        {"out_time_ms=12ab", 7, false},
        {"out_time_ms=", 7, false},
        {"out_time_ms= 5", 7, false},
        {"out_time_ms=-23220", -23220, true},
        {"out_time_ms=9223372036854775807", 9223372036854775807LL, true},
        {"out_time_ms=9223372036854775808", 7, false},
    };
    for (const Case &c : cases) {
        FFmpegProgress p;
        p.outTimeMs = 7;
        FFmpegProgressParser::parse(QString::fromLatin1(c.line), p);
        EXPECT_EQ(p.outTimeMs, c.expected) << c.line;
        EXPECT_EQ(p.hasUpdate, c.update) << c.line;
    }
}

TEST(FFmpegProgressParser, KeysMatchOnlyAtTheStartAndStatusLinesOnlySetTheFrame)
{
    FFmpegProgress p = parseAll({"[info] frame=99", "progress=continue", "dup_frames=3"});
    EXPECT_EQ(p, FFmpegProgress{});

    // The whole status line counts as the value of "frame", of which the first word, 240, is kept.
    // The fps and speed further along are not looked for.
    p = parseAll({"frame=  240 fps= 60 q=-1.0 size=  1024kB time=00:00:08.00 bitrate=1048.6kbits/s speed=2.0x"});
    EXPECT_EQ(p.frame, "240");
    EXPECT_TRUE(p.fps.isEmpty());
    EXPECT_TRUE(p.speed.isEmpty());
    EXPECT_FALSE(p.hasUpdate);
}

TEST(FFmpegProgressParser, FirstFieldSplitsOnAnyWhitespace)
{
    EXPECT_EQ(FFmpegProgressParser::firstField(u"\t  12.5x  rest"), QString("12.5x"));
    EXPECT_EQ(FFmpegProgressParser::firstField(u"a\nb"), QString("a"));
    // Blank input gives no value at all rather than an empty string, which is how a caller can
    // tell that there is nothing to store.
    EXPECT_FALSE(FFmpegProgressParser::firstField(u" \t\n").has_value());
    EXPECT_FALSE(FFmpegProgressParser::firstField(u"").has_value());
}
