#pragma once

#include "Models/RawValueEnum.h"

// A hardware encoder family; `videotoolbox` (its stored text) is this machine's
// local engine, which runs VA-API here (ffmpeg's h264_vaapi and hevc_vaapi).
//
// The stored texts are shared with the macOS build (projects, presets and
// exchange files move between machines), so they never change. On Linux the
// platform engine that stands where VideoToolbox stands is VA-API: its
// encoders are the VA-API ones (see ExportParamsBuilder).
enum class HardwareEngine { videotoolbox, nvenc, qsv, amf };

template <>
struct RawValueTable<HardwareEngine> {
    static constexpr std::string_view typeName = "HardwareEngine";
    static constexpr std::array entries = {
        std::pair{HardwareEngine::videotoolbox, std::string_view("videotoolbox")},
        std::pair{HardwareEngine::nvenc, std::string_view("nvenc")},
        std::pair{HardwareEngine::qsv, std::string_view("qsv")},
        std::pair{HardwareEngine::amf, std::string_view("amf")},
    };
};

KADREL_RAW_VALUE_JSON(HardwareEngine)

namespace HardwareEngines {

// The engine of this platform.
inline constexpr HardwareEngine local = HardwareEngine::videotoolbox;

inline bool isLocal(HardwareEngine engine)
{
    return engine == local;
}

// The name shown to the user. The local engine is named after what really
// encodes on this platform.
inline QString displayName(HardwareEngine engine)
{
    switch (engine) {
    case HardwareEngine::videotoolbox: return QStringLiteral("VA-API");
    case HardwareEngine::nvenc: return QStringLiteral("NVENC");
    case HardwareEngine::qsv: return QStringLiteral("QSV");
    case HardwareEngine::amf: return QStringLiteral("AMF");
    }
    return {};
}

} // namespace HardwareEngines
