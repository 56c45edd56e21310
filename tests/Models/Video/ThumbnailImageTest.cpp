/*
 * Checks decoding of binary PPM data into RGB pixels and clockwise rotation. The rotation tests
 * use a gradient whose pixels encode their own coordinates, so comparing one pixel with colour
 * tells which source pixel landed there. The gradient is itself decoded by fromPPM, so a decoding
 * failure shows up in those tests as well.
 */
#include "Models/Video/ThumbnailImage.h"

#include <gtest/gtest.h>

namespace {

// A w×h picture whose pixel (x, y) has colour (x, y, 7).
ThumbnailImage gradient(int w, int h)
{
    // The # line makes every gradient also test that header comments are skipped.
    QByteArray ppm = QByteArray("P6\n# made by a test\n") + QByteArray::number(w) + ' ' + QByteArray::number(h)
                     + "\n255\n";
    // PPM stores whole rows from the top down, so y is the outer loop. Coordinates stay distinct
    // only up to 256 per side, as each must fit in a byte.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ppm += QByteArray(1, char(x)) + QByteArray(1, char(y)) + QByteArray(1, char(7));
    const auto image = ThumbnailImage::fromPPM(ppm);
    EXPECT_TRUE(image.has_value());
    // EXPECT_TRUE does not stop the test, so a failed decode must not be dereferenced here.
    return image.value_or(ThumbnailImage{});
}

// Packs as 0xRRGGBB, the layout pixel returns: (3, 2) becomes 0x030207.
quint32 colour(int x, int y)
{
    return (quint32(x) << 16) | (quint32(y) << 8) | 7u;
}

TEST(ThumbnailImage, ReadsPPM)
{
    const ThumbnailImage image = gradient(4, 3);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.pixel(3, 2), colour(3, 2));
    EXPECT_EQ(image.cacheCost(), 48);
}

// Cached pictures hold exactly their pixels: a 640 × 360 picture is 691,200
// bytes, not the 1 MiB a growing buffer would round it up to.
TEST(ThumbnailImage, PicturesHoldNoSpareBytes)
{
    QByteArray ppm("P6\n640 360\n255\n");
    ppm += QByteArray(640 * 360 * 3, '\x40');
    const auto image = ThumbnailImage::fromPPM(ppm);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rgb.size(), 691200);
    EXPECT_EQ(image->rgb.capacity(), image->rgb.size());
}

TEST(ThumbnailImage, RejectsBrokenPPM)
{
    // The third entry promises 2 × 2 pixels, 12 bytes, but carries three.
    for (const QByteArray &bad : {QByteArray(), QByteArray("P5\n1 1\n255\n\x01"), QByteArray("P6\n2 2\n255\nabc"),
                                  QByteArray("P6\n0 2\n255\n"), QByteArray("P6\n99999999 2\n255\n"),
                                  QByteArray("\x89PNG\r\n")})
        EXPECT_FALSE(ThumbnailImage::fromPPM(bad).has_value()) << bad.toStdString();
}

TEST(ThumbnailImage, Reads16BitPPM)
{
    QByteArray ppm("P6 1 1 65535\n");
    // The explicit length is needed because the data contains zero bytes. Samples are big-endian
    // pairs, so 0x8000 comes out as 0x80.
    ppm += QByteArray("\xff\xff\x00\x00\x80\x00", 6);
    const auto image = ThumbnailImage::fromPPM(ppm);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(0, 0), 0xFF0080u);
}

TEST(ThumbnailImage, QuarterTurnsClockwise)
{
    const ThumbnailImage image = gradient(4, 3);
    const ThumbnailImage r90 = image.rotatedClockwise(90);
    EXPECT_EQ(r90.width, 3);
    EXPECT_EQ(r90.height, 4);
    // The top-left corner goes to the top-right.
    EXPECT_EQ(r90.pixel(2, 0), colour(0, 0));
    // A source pixel (x, y) moves to (height - 1 - y, x), so (3, 2) lands on (0, 3).
    EXPECT_EQ(r90.pixel(0, 3), colour(3, 2));

    const ThumbnailImage r180 = image.rotatedClockwise(180);
    EXPECT_EQ(r180.width, 4);
    EXPECT_EQ(r180.pixel(3, 2), colour(0, 0));

    const ThumbnailImage r270 = image.rotatedClockwise(-90);
    EXPECT_EQ(r270.width, 3);
    EXPECT_EQ(r270.pixel(0, 3), colour(0, 0));
    // -450 is -90 less a full turn, so both come to 270.
    EXPECT_EQ(image.rotatedClockwise(-450), r270);

    EXPECT_EQ(image.rotatedClockwise(360), image);
    EXPECT_EQ(image.rotatedClockwise(0), image);
    EXPECT_EQ(image.rotatedClockwise(90).rotatedClockwise(270), image);
}

TEST(ThumbnailImage, OtherAnglesKeepTheSize)
{
    const ThumbnailImage image = gradient(8, 6);
    const ThumbnailImage turned = image.rotatedClockwise(45);
    EXPECT_EQ(turned.width, 8);
    EXPECT_EQ(turned.height, 6);
    EXPECT_EQ(turned.pixel(0, 0), 0u); // a corner is uncovered
}

} // namespace
