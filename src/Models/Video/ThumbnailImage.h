#pragma once

#include <QByteArray>

#include <optional>

// A small frame picture as packed 8-bit RGB rows, top row first, no padding.
// Kept free of the GUI library so the thumbnail service can live in the core; a
// view wraps it as QImage(rgb.constData(), width, height, width * 3, QImage::Format_RGB888).
struct ThumbnailImage {
    int width = 0;
    int height = 0;
    QByteArray rgb; // width * height * 3 bytes

    bool isNull() const { return width <= 0 || height <= 0; }
    // Bytes the cache charges for this picture: width × height × 4.
    qint64 cacheCost() const { return qint64(width) * qint64(height) * 4; }

    // Reads a binary PPM ("P6"), 8 or 16 bits per sample; none when the data is
    // not a complete PPM picture.
    static std::optional<ThumbnailImage> fromPPM(const QByteArray &data);

    // The picture turned clockwise. Quarter turns are exact (90 and 270 swap width
    // and height); other angles turn about the centre on a canvas of the same size,
    // uncovered pixels black. Any whole number of degrees is accepted (−90 = 270).
    ThumbnailImage rotatedClockwise(int degrees) const;

    // Colour of one pixel as 0xRRGGBB (for tests and sampling).
    quint32 pixel(int x, int y) const;

    bool operator==(const ThumbnailImage &) const = default;
};
