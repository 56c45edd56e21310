#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>

// A compromise a transcode makes with the source's pixel format.
struct TranscodeHint {
    enum class Kind {
        highBitDepth,       // the source has more bits than the codec path keeps
        tenBit,             // a 9- or 10-bit source written as 8 bits
        chroma444,          // a 4:4:4 source written with subsampled chroma
        unknownPixelFormat, // the source's chroma layout is unknown
    };

    Kind kind = Kind::unknownPixelFormat;
    // Payload of highBitDepth only (0 otherwise).
    int source = 0;
    int target = 0;

    static TranscodeHint highBitDepth(int source, int target) { return {Kind::highBitDepth, source, target}; }
    static TranscodeHint tenBit() { return {Kind::tenBit, 0, 0}; }
    static TranscodeHint chroma444() { return {Kind::chroma444, 0, 0}; }
    static TranscodeHint unknownPixelFormat() { return {Kind::unknownPixelFormat, 0, 0}; }

    // Interface texts, in the active language.
    QString parameterText() const;
    QString preflightMessage(const QString &segmentName) const;

    friend bool operator==(const TranscodeHint &, const TranscodeHint &) = default;
};

inline size_t qHash(const TranscodeHint &hint, size_t seed = 0)
{
    return qHashMulti(seed, int(hint.kind), hint.source, hint.target);
}

template <>
struct std::hash<TranscodeHint> {
    size_t operator()(const TranscodeHint &h) const noexcept { return qHash(h); }
};
