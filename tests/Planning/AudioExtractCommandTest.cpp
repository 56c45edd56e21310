/*
 * Checks the ffmpeg arguments for copying a video's audio track into a file of its own.
 */
#include "Planning/AudioExtractCommand.h"

#include <gtest/gtest.h>

TEST(AudioExtractCommandTest, AudioCopyArgumentsSeekAndLimitOnlyWhenAsked)
{
    const QStringList common{"-y", "-noautorotate", "-i", "/v/a.mov", "-nostats", "-progress", "pipe:2",
                             "-vn", "-acodec", "copy"};
    EXPECT_EQ(AudioExtractCommand::arguments("/v/a.mov", 0, 0, "/o/a.aac"),
              common + QStringList({"/o/a.aac"}));
    // -t takes a length, not an end time: 20 - 12.5 = 7.5. A start and end of 0 leave out both
    // options.
    EXPECT_EQ(AudioExtractCommand::arguments("/v/a.mov", 12.5, 20, "/o/a.aac"),
              common + QStringList({"-ss", "12.500000", "-t", "7.500000", "/o/a.aac"}));
    // An end before the start runs to the end of the file.
    EXPECT_EQ(AudioExtractCommand::arguments("/v/a.mov", 5, 3, "/o/a.aac"),
              common + QStringList({"-ss", "5.000000", "/o/a.aac"}));
}
