#pragma once

#include <QString>

// The codec that actually encodes a transcode, once "follow the source" has been
// decided.
enum class ResolvedVideoCodec { h264, hevc, av1, prores };

namespace ResolvedVideoCodecs {

// The software encoder of the codec.
inline QString softwareEncoder(ResolvedVideoCodec codec)
{
    switch (codec) {
    case ResolvedVideoCodec::h264: return QStringLiteral("libx264");
    case ResolvedVideoCodec::hevc: return QStringLiteral("libx265");
    case ResolvedVideoCodec::av1: return QStringLiteral("libsvtav1");
    case ResolvedVideoCodec::prores: return QStringLiteral("prores_ks");
    }
    return {};
}

} // namespace ResolvedVideoCodecs
