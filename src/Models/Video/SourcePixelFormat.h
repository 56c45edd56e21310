#pragma once

#include "Models/Video/ChromaSubsampling.h"

#include <QString>

#include <optional>

// What the export argument builder needs to know about a source's pixels:
// subsampling, bit depth and range, condensed from the prober's pixel-format
// name, bit depth, codec profile and colour range. Pure value type.
class SourcePixelFormat
{
public:
    SourcePixelFormat(const QString &pixFmt, int bitDepth, const QString &profile,
                      const QString &colorRange);

    // Trimmed, lower-cased pixel-format name.
    QString pixFmt;
    // Bits per component; 0 when nothing gave a depth.
    int bitDepth = 0;
    ChromaSubsampling chroma = ChromaSubsampling::unknown;
    bool isFullRange = false;

    bool isKnown() const { return chroma != ChromaSubsampling::unknown; }
    bool is444() const { return chroma == ChromaSubsampling::chroma444; }
    // A known format with more than 8 bits (callers test depths above 10 first).
    bool isTenBit() const { return isKnown() && bitDepth > 8; }

    struct Family {
        ChromaSubsampling chroma = ChromaSubsampling::unknown;
        int bitDepth = 0;
        bool isFullRange = false;
    };
    // The family facts of a normalised pixel-format name.
    static Family parseFamily(const QString &normalisedName);
    // Trims and lower-cases a pixel-format name.
    static QString normalise(const QString &pixFmt);
    // "pc"/"full"/"jpeg" → true, "tv"/"limited"/"mpeg" → false, else none.
    static std::optional<bool> fullRange(const QString &colorRange);
    // Depth named by a codec profile ("Main 10" → 10, "High 4:4:4 12" → 12), else 0.
    static int depthFromProfile(const QString &profile);
};
