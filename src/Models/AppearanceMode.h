#pragma once

#include "Models/RawValueEnum.h"

// The application's appearance: follow the system, or fixed light or dark.
enum class AppearanceMode { system, light, dark };

template <>
struct RawValueTable<AppearanceMode> {
    static constexpr std::string_view typeName = "AppearanceMode";
    static constexpr std::array entries = {
        std::pair{AppearanceMode::system, std::string_view("system")},
        std::pair{AppearanceMode::light, std::string_view("light")},
        std::pair{AppearanceMode::dark, std::string_view("dark")},
    };
};

KADREL_RAW_VALUE_JSON(AppearanceMode)

namespace AppearanceModes {

// The symbol name stored with each mode (mapped to a theme icon by the views).
inline QString systemImage(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return QStringLiteral("circle.lefthalf.filled");
    case AppearanceMode::light: return QStringLiteral("sun.max");
    case AppearanceMode::dark: return QStringLiteral("moon");
    }
    return {};
}

} // namespace AppearanceModes
