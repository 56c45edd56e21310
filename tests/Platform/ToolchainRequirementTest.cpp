/*
 * Checks how a version is read from ffmpeg's output, split into numbers and compared with the
 * minimum. Fake scripts stand in for ffmpeg, so odd output, failing exits and a hang can be
 * produced at will. A version that cannot be found or read leads to no warning.
 */
#include "Platform/ToolchainRequirement.h"
#include "Platform/VersionOrder.h"

#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using VersionOrder::compare;
using VersionOrder::numericComponents;

// At most three numbers are kept and a suffix after "-" is ignored. An "n" is accepted directly
// before a digit, so "n7.0" gives 7, 0 while "n-5" gives nothing. A part too large for 64 bits is
// dropped, which leaves 1 from "99999999999999999999.1".
TEST(ToolchainRequirement, NumericComponents)
{
    struct Case {
        const char *version;
        QList<qint64> expected;
    } cases[] = {
        {"7.1.1", {7, 1, 1}},   {"n7.0", {7, 0}},      {"6.1-static", {6, 1}},
        {"7.1.1.2", {7, 1, 1}}, {"git-2024", {}},      {"N-113684-gabc", {}},
        {"n-5", {}},            {"5.1.4-0+deb12u1", {5, 1, 4}}, {"..7", {7}},
        {"x.7", {7}},           {"99999999999999999999.1", {1}}, {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numericComponents(QString::fromLatin1(c.version)), c.expected) << c.version;
}

// Missing parts count as zero, so 7 equals 7.0. Parts are compared from the left, so 6.9.9 is
// below 7.0 whatever follows the 6.
TEST(ToolchainRequirement, Compare)
{
    EXPECT_EQ(compare("7", "7.0"), std::strong_ordering::equal);
    EXPECT_EQ(compare("6.9.9", "7.0"), std::strong_ordering::less);
    EXPECT_EQ(compare("7.0.1", "7.0"), std::strong_ordering::greater);
    EXPECT_EQ(compare("5.1.4-0+deb12u1", "7.0"), std::strong_ordering::less);
    EXPECT_EQ(compare("n7.0.2-static", "7.0"), std::strong_ordering::greater);
    // An unreadable detected version counts as new enough.
    EXPECT_EQ(compare("N-113684-gabc", "7.0"), std::strong_ordering::greater);
    EXPECT_EQ(compare("git-2024", "7.0"), std::strong_ordering::greater);
}

// Blank lines and extra spaces before the version are tolerated, but a failing exit or a byte that
// is not valid UTF-8 gives no version. 5.1.6-0+deb12u1 is read as 5.1.6, which is not below 5.1,
// so it does not warn.
TEST(ToolchainRequirement, DetectsTheVersionWordOfTheFirstLine)
{
    QTemporaryDir dir;
    struct Case {
        const char *body;
        std::optional<QString> version;
        bool warns;
    } cases[] = {
        {"echo 'ffmpeg version 4.4 built with clang'\necho 'configuration: x'\n", "4.4", true},
        {"echo 'ffmpeg version n7.0.2-static https://x'\n", "n7.0.2-static", false},
        {"echo 'ffmpeg version N-113684-gabc'\n", "N-113684-gabc", false},
        {"echo 'ffmpeg version git-2024'\n", "git-2024", false},
        {"printf '\\n\\n  ffmpeg   version   5.0  \\n'\n", "5.0", true},
        {"echo 'ffmpeg version 5.1.6-0+deb12u1 Copyright'\n", "5.1.6-0+deb12u1", false},
        {"echo 'ffmpeg version'\n", std::nullopt, false},
        {"echo 'ffmpeg 6.1'\n", std::nullopt, false},
        {"echo 'ffmpeg version 6.1'\nexit 1\n", std::nullopt, false},
        {"printf 'ffmpeg version 6.1\\377\\n'\n", std::nullopt, false},
        {"echo 'ffmpeg version 4.4' >&2\n", "4.4", true}, // both streams are read
        {"exit 0\n", std::nullopt, false},
    };
    int i = 0;
    for (const Case &c : cases) {
        const QString tool = TestMedia::writeScript(dir.filePath(QString("ffmpeg%1").arg(i++)), c.body);
        EXPECT_EQ(ToolchainRequirement::detectVersion(tool), c.version) << c.body;
        const auto warning = ToolchainRequirement::versionWarning(tool);
        EXPECT_EQ(warning.has_value(), c.warns) << c.body;
        if (warning) {
            EXPECT_EQ(warning->minimum, "5.1");
        }
    }
}

TEST(ToolchainRequirement, ProbeArgumentsAndFailures)
{
    QTemporaryDir dir;
    const QString args = dir.filePath("args");
    // The script writes each argument followed by a bar, so "-version|" proves that exactly one
    // argument was passed.
    const QString tool = TestMedia::writeScript(
        dir.filePath("ffmpeg"), QString("printf '%s|' \"$@\" > '%1'\necho 'ffmpeg version 7.1'\n").arg(args));
    EXPECT_EQ(ToolchainRequirement::detectVersion(tool), QString("7.1"));
    QFile file(args);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "-version|");

    EXPECT_FALSE(ToolchainRequirement::detectVersion(dir.filePath("missing")));
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\necho 'ffmpeg version 6.1'\n");
    plain.close();
    // The script would print a good version, but it has no execute permission, so it cannot be
    // started.
    EXPECT_FALSE(ToolchainRequirement::detectVersion(dir.filePath("plain")));
}

TEST(ToolchainRequirement, AHungFfmpegDoesNotHoldTheSearch)
{
    QTemporaryDir dir;
    // exec replaces the shell with sleep, so the process that is started is the one that hangs,
    // with no child left behind when it is ended.
    const QString tool = TestMedia::writeScript(dir.filePath("ffmpeg"), "exec sleep 30\n");
    QElapsedTimer timer;
    timer.start();
    // The limit is 300 ms; the check below is far looser so that a slow machine does not fail it.
    EXPECT_FALSE(ToolchainRequirement::detectVersion(tool, QProcessEnvironment::systemEnvironment(), 300));
    EXPECT_LT(timer.elapsed(), 20000); // well before the hung tool's 30 s
}
