/*
 * Pins, element by element, the ffmpeg arguments that turn a video into an audio file, for MP3 at
 * a given bit rate and for a source mode that copies the stream.
 */
#include "Planning/RecognitionAudioCommand.h"

#include <gtest/gtest.h>

namespace {

using Mode = RecognitionAudioCommand::Format;

} // namespace

TEST(RecognitionAudioCommandTest, ArgumentLists)
{
    // Each path is one list element, so the space and the quotes go in unescaped.
    EXPECT_EQ(RecognitionAudioCommand::fileArguments("/v/a b.mp4", "/o/\"x\".mp3", Mode::mp3(32)),
              (QStringList{"-y", "-i", "/v/a b.mp4", "-vn", "-ac", "1", "-ar", "16000", "-b:a", "32k", "-c:a",
                           "libmp3lame", "-f", "mp3", "/o/\"x\".mp3"}));
    EXPECT_EQ(RecognitionAudioCommand::fileArguments("/v/a.mp4", "/o/a.mka", Mode::source()),
              (QStringList{"-y", "-i", "/v/a.mp4", "-vn", "-c:a", "copy", "/o/a.mka"}));
    // An MP4 audio file, which keeps the encoder delay, is written by the MP4 writer.
    EXPECT_EQ(RecognitionAudioCommand::fileArguments("/v/a.mp4", "/o/.a.m4a.kadrel-save-AbCd1234.M4A", Mode::source()),
              (QStringList{"-y", "-i", "/v/a.mp4", "-vn", "-c:a", "copy", "-f", "mp4",
                           "/o/.a.m4a.kadrel-save-AbCd1234.M4A"}));
    // Index 9 is the value after "-b:a", counting "-y" as 0.
    EXPECT_EQ(RecognitionAudioCommand::fileArguments("v", "o", Mode::mp3(64)).at(9), "64k");
}
