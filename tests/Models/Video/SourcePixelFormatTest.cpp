/*
 * Checks how a pixel format name, a given bit depth, a codec profile and a colour range combine
 * into chroma, depth and range. A parameterised table lets the name decide alone, and the later
 * tests add the other inputs to show which one wins. A name that is not recognised gives unknown
 * chroma and depth 0 instead of an error.
 */
#include "Models/Video/SourcePixelFormat.h"

#include <gtest/gtest.h>

namespace {

using C = ChromaSubsampling;

// One row of the table. A depth of 0 means that the name tells none, and fullRange is false for
// unknown names too.
struct FamilyCase {
    const char *name;
    C chroma;
    int depth;
    bool fullRange;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FamilyCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.name;
}

class SourcePixelFormatFamily : public ::testing::TestWithParam<FamilyCase>
{
};

TEST_P(SourcePixelFormatFamily, ParsesChromaDepthAndRange)
{
    const FamilyCase &c = GetParam();
    // Depth 0 counts as not given, so the expected depth has to come from the name.
    const SourcePixelFormat format(QString::fromLatin1(c.name), 0, QString(), QString());
    EXPECT_EQ(format.chroma, c.chroma) << c.name;
    EXPECT_EQ(format.bitDepth, c.depth) << c.name;
    EXPECT_EQ(format.isFullRange, c.fullRange) << c.name;
}

// In the p formats the first digit selects the chroma and the last two the depth: p216le is 4:2:2
// with 16 bits. Case and surrounding white space do not matter, and a number too long to be a
// depth makes the name unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, SourcePixelFormatFamily,
    ::testing::Values(FamilyCase{"yuv420p", C::chroma420, 8, false}, FamilyCase{"yuvj420p", C::chroma420, 8, true},
                      FamilyCase{"yuv422p10le", C::chroma422, 10, false},
                      FamilyCase{"yuva444p12le", C::chroma444, 12, false},
                      FamilyCase{"p010le", C::chroma420, 10, false}, FamilyCase{"p216le", C::chroma422, 16, false},
                      FamilyCase{"p410le", C::chroma444, 10, false}, FamilyCase{"pal8", C::unknown, 0, false},
                      FamilyCase{"nv12", C::chroma420, 8, false}, FamilyCase{"nv20le", C::unknown, 0, false},
                      FamilyCase{"nv42", C::chroma444, 8, false}, FamilyCase{"gbrp10le", C::chroma444, 10, false},
                      FamilyCase{"gray", C::chroma400, 8, false}, FamilyCase{"gray16be", C::chroma400, 16, false},
                      FamilyCase{"rgb48le", C::chroma444, 16, false},
                      FamilyCase{"x2rgb10le", C::chroma444, 10, false}, FamilyCase{"bgra", C::chroma444, 8, false},
                      FamilyCase{"rgba64le", C::chroma444, 8, false}, FamilyCase{"yuv420", C::chroma420, 8, false},
                      FamilyCase{"v210", C::chroma422, 10, false}, FamilyCase{"uyvy422", C::chroma422, 8, false},
                      FamilyCase{"  YUV420P10LE\n", C::chroma420, 10, false}, FamilyCase{"", C::unknown, 0, false},
                      FamilyCase{"none", C::unknown, 0, false}, FamilyCase{"p0", C::unknown, 0, false},
                      FamilyCase{"p099999999999le", C::unknown, 0, false}));

TEST(SourcePixelFormat, ConstructionPrefersGivenDepthThenFamilyThenProfile)
{
    const SourcePixelFormat fromProfile(QString(), 0, QStringLiteral("Main 10"), QString());
    // The profile supplies a depth but no chroma, and without chroma the format does not count as
    // known.
    EXPECT_EQ(fromProfile.bitDepth, 10);
    EXPECT_EQ(fromProfile.chroma, C::unknown);
    EXPECT_FALSE(fromProfile.isKnown());

    // The given 12 beats the 8 that the name implies.
    EXPECT_EQ(SourcePixelFormat(QStringLiteral("yuv420p"), 12, QString(), QString()).bitDepth, 12);
    EXPECT_EQ(SourcePixelFormat(QStringLiteral("yuv420p10le"), 0, QStringLiteral("Main"), QString()).bitDepth, 10);
    EXPECT_EQ(SourcePixelFormat(QStringLiteral("YUV420P10LE"), 0, {}, {}).pixFmt, QStringLiteral("yuv420p10le"));
}

TEST(SourcePixelFormat, ColourRangeOverridesTheFamily)
{
    EXPECT_TRUE(SourcePixelFormat(QStringLiteral("yuvj444p"), 0, {}, QString()).isFullRange);
    // The j in the name means full range, but an explicit range wins in both directions.
    EXPECT_FALSE(SourcePixelFormat(QStringLiteral("yuvj444p"), 0, {}, QStringLiteral("tv")).isFullRange);
    EXPECT_TRUE(SourcePixelFormat(QStringLiteral("yuv420p"), 0, {}, QStringLiteral(" PC ")).isFullRange);
    // No answer is kept apart from limited range.
    EXPECT_EQ(SourcePixelFormat::fullRange(QStringLiteral("unknown")), std::nullopt);
}

TEST(SourcePixelFormat, DepthFromProfile)
{
    // The digits of 4:4:4 must not be mistaken for the depth.
    EXPECT_EQ(SourcePixelFormat::depthFromProfile(QStringLiteral("Main 4:4:4 12")), 12);
    EXPECT_EQ(SourcePixelFormat::depthFromProfile(QStringLiteral("High 10 Intra")), 10);
    // A profile without a number gives 0, not an assumed 8.
    EXPECT_EQ(SourcePixelFormat::depthFromProfile(QStringLiteral("Main")), 0);
    EXPECT_EQ(SourcePixelFormat::depthFromProfile(QStringLiteral("Baseline")), 0);
    EXPECT_EQ(SourcePixelFormat::depthFromProfile(QString()), 0);
}

// isTenBit needs both parts: yuv420p fails on its depth, and a bare depth of 10 fails for want of
// a known family.
TEST(SourcePixelFormat, ComputedFlags)
{
    const SourcePixelFormat tenBit(QStringLiteral("yuv444p10le"), 0, {}, {});
    EXPECT_TRUE(tenBit.isKnown());
    EXPECT_TRUE(tenBit.is444());
    EXPECT_TRUE(tenBit.isTenBit());
    EXPECT_FALSE(SourcePixelFormat(QStringLiteral("yuv420p"), 0, {}, {}).isTenBit());
    EXPECT_FALSE(SourcePixelFormat(QString(), 10, {}, {}).isTenBit()); // unknown family
}

} // namespace
