#pragma once

#include "Models/RawValueEnum.h"

// The video codec a setting asks for; follow keeps the source's codec where it can.
enum class ExportCodec { follow, h264, hevc, av1 };

template <>
struct RawValueTable<ExportCodec> {
    static constexpr std::string_view typeName = "ExportCodec";
    static constexpr std::array entries = {
        std::pair{ExportCodec::follow, std::string_view("follow")},
        std::pair{ExportCodec::h264, std::string_view("h264")},
        std::pair{ExportCodec::hevc, std::string_view("hevc")},
        std::pair{ExportCodec::av1, std::string_view("av1")},
    };
};

KADREL_RAW_VALUE_JSON(ExportCodec)
