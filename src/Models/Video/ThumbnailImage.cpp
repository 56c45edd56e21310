/*
 * Turns the bytes of a binary PPM into packed 8-bit RGB and rotates or samples the result.
 * fromPPM() checks the header and the amount of data before it allocates, then copies or rescales
 * the samples. rotatedClockwise() fills a new picture by walking over its pixels and fetching the
 * source pixel for each. Pixels are addressed as (y * width + x) * 3, so rgb has to match width
 * and height.
 */
#include "Models/Video/ThumbnailImage.h"

#include <cmath>
#include <cstring>

namespace {

// Largest side accepted from a decoder; thumbnails are far smaller.
constexpr int kMaxSide = 16384;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads one unsigned decimal header field, skipping blanks and '#' comments.
std::optional<int> readHeaderNumber(const QByteArray &data, qsizetype &pos)
{
    // Blanks and comments may alternate. A comment stops at its line end, which the next pass
    // skips as a blank.
    while (pos < data.size()) {
        if (isSpace(data.at(pos))) {
            ++pos;
        } else if (data.at(pos) == '#') {
            while (pos < data.size() && data.at(pos) != '\n' && data.at(pos) != '\r')
                ++pos;
        } else {
            break;
        }
    }
    qint64 value = 0;
    qsizetype digits = 0;
    while (pos < data.size() && data.at(pos) >= '0' && data.at(pos) <= '9') {
        value = value * 10 + (data.at(pos) - '0');
        // Checked after every digit, so a long run of digits is refused well before the value
        // could overflow.
        if (value > 1000000)
            return std::nullopt;
        ++pos;
        ++digits;
    }
    // Tells a missing number, such as a sign, a letter or the end of the data, from a real 0.
    if (digits == 0)
        return std::nullopt;
    return int(value);
}

} // namespace

std::optional<ThumbnailImage> ThumbnailImage::fromPPM(const QByteArray &data)
{
    if (data.size() < 2 || data.at(0) != 'P' || data.at(1) != '6')
        return std::nullopt;
    qsizetype pos = 2;
    // The three reads share pos and have to stay in header order: width, height, largest sample
    // value.
    const auto width = readHeaderNumber(data, pos);
    const auto height = readHeaderNumber(data, pos);
    const auto maxValue = readHeaderNumber(data, pos);
    if (!width || !height || !maxValue || *width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide
        || *maxValue < 1 || *maxValue > 65535)
        return std::nullopt;
    // Exactly one blank separates the header from the samples.
    if (pos >= data.size() || !isSpace(data.at(pos)))
        return std::nullopt;
    ++pos;

    const int bytesPerSample = *maxValue > 255 ? 2 : 1;
    const qint64 samples = qint64(*width) * qint64(*height) * 3;
    // Too few bytes are refused here, which keeps the reads below inside the data; extra bytes at
    // the end are ignored.
    if (data.size() - pos < samples * bytesPerSample)
        return std::nullopt;

    ThumbnailImage image;
    image.width = *width;
    image.height = *height;
    // Exactly the picture's size: resize() would round a block this large up
    // to the next power of two, half as much again for a 640 × 360 picture.
    image.rgb = QByteArray(samples, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const uchar *>(data.constData() + pos);
    auto *out = reinterpret_cast<uchar *>(image.rgb.data());
    if (bytesPerSample == 1 && *maxValue == 255) {
        std::memcpy(out, in, size_t(samples));
    } else {
        for (qint64 i = 0; i < samples; ++i) {
            // Two-byte samples store the high byte first.
            const int sample = bytesPerSample == 2 ? (in[2 * i] << 8) | in[2 * i + 1] : in[i];
            // Adding half the divisor rounds to nearest: sample 1 of 100 gives (255 + 50) / 100 =
            // 3. A sample above the declared maximum is held at 255.
            out[i] = uchar(std::min(255, (sample * 255 + *maxValue / 2) / *maxValue));
        }
    }
    return image;
}

ThumbnailImage ThumbnailImage::rotatedClockwise(int degrees) const
{
    // The remainder keeps the sign of degrees, so -450 becomes -90 here and 270 after the
    // correction.
    int angle = degrees % 360;
    if (angle < 0)
        angle += 360;
    if (angle == 0 || isNull())
        return *this;

    ThumbnailImage result;
    const bool swaps = angle == 90 || angle == 270;
    result.width = swaps ? height : width;
    result.height = swaps ? width : height;
    // Filled with zeros because the free-angle loop skips pixels without a source, which then stay
    // black.
    result.rgb = QByteArray(qsizetype(result.width) * result.height * 3, '\0');
    const auto *src = reinterpret_cast<const uchar *>(rgb.constData());
    auto *dst = reinterpret_cast<uchar *>(result.rgb.data());

    // Takes the target position first, then the source. It checks no bounds, so callers pass
    // positions inside both pictures.
    auto copy = [&](int dx, int dy, int sx, int sy) {
        std::memcpy(dst + (qsizetype(dy) * result.width + dx) * 3, src + (qsizetype(sy) * width + sx) * 3, 3);
    };

    if (angle == 90 || angle == 180 || angle == 270) {
        for (int dy = 0; dy < result.height; ++dy) {
            for (int dx = 0; dx < result.width; ++dx) {
                // For a picture 3 wide and 2 high the result is 2 by 3, and its top right pixel
                // (1, 0) comes from source (0, 0), the old top left.
                if (angle == 90)
                    copy(dx, dy, dy, height - 1 - dx);
                else if (angle == 180)
                    copy(dx, dy, width - 1 - dx, height - 1 - dy);
                else
                    copy(dx, dy, width - 1 - dy, dx);
            }
        }
        return result;
    }

    // Other angles: each output pixel samples the source point it came from.
    const double radians = angle * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    for (int dy = 0; dy < result.height; ++dy) {
        for (int dx = 0; dx < result.width; ++dx) {
            // Half a pixel is added so that the turn works on pixel centres.
            const double x = dx + 0.5 - cx;
            const double y = dy + 0.5 - cy;
            // Inverse of a clockwise turn (y points down): turn back counter-clockwise.
            const double sxf = c * x + s * y + cx;
            const double syf = -s * x + c * y + cy;
            // Rounds down rather than toward zero: -0.3 must become -1 and be skipped, not 0,
            // which would smear the edge pixel outward.
            const int sx = int(std::floor(sxf));
            const int sy = int(std::floor(syf));
            if (sx >= 0 && sx < width && sy >= 0 && sy < height)
                copy(dx, dy, sx, sy);
        }
    }
    return result;
}

quint32 ThumbnailImage::pixel(int x, int y) const
{
    // Outside the picture the answer is 0, the same as for a black pixel.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(rgb.constData()) + (qsizetype(y) * width + x) * 3;
    return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | quint32(p[2]);
}
