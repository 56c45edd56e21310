/*
 * Checks that a relative file name starting with a dash reaches ffmpeg as an absolute path, and
 * that the seek time has three decimals.
 */
#include "Planning/ThumbnailFrameCommand.h"

#include <gtest/gtest.h>

TEST(ThumbnailFrameCommandTest, FileNamedLikeAnOptionStaysAFile)
{
    const QStringList args = ThumbnailFrameCommand::arguments(QStringLiteral("-i.mp4"), 12.5, 640);
    const qsizetype input = args.indexOf(QStringLiteral("-i"));
    ASSERT_GE(input, 0);
    EXPECT_TRUE(args.at(input + 1).startsWith(QLatin1Char('/')));
    EXPECT_TRUE(args.at(input + 1).endsWith(QStringLiteral("/-i.mp4")));
    EXPECT_EQ(args.at(args.indexOf(QStringLiteral("-ss")) + 1), QStringLiteral("12.500"));
}
