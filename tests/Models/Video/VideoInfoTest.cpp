/*
 * Checks that a "tv" colorRange outranks the full-range yuvj420p name, and that a "Main 10"
 * profile does not raise the bit depth above 8.
 */
#include "Models/Video/VideoInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoInfo, SourcePixelFormatUsesItsFields)
{
    VideoInfo info;
    info.pixFmt = QStringLiteral("yuvj420p");
    info.colorRange = QStringLiteral("tv");
    info.profile = QStringLiteral("Main 10");
    const SourcePixelFormat format = info.sourcePixelFormat();
    EXPECT_EQ(format.chroma, ChromaSubsampling::chroma420);
    EXPECT_FALSE(format.isFullRange);
    EXPECT_EQ(format.bitDepth, 8);
}

} // namespace
