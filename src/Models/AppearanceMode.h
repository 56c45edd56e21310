#pragma once

#include "Models/RawValueEnum.h"

#include <algorithm>
#include <array>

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

// The order the header's appearance button steps through: system, dark, light.
inline constexpr std::array<AppearanceMode, 3> toggleCycle{AppearanceMode::system, AppearanceMode::dark,
                                                           AppearanceMode::light};

// The mode after `mode` in toggleCycle, wrapping round.
inline AppearanceMode nextInToggleCycle(AppearanceMode mode)
{
    const auto found = std::find(toggleCycle.begin(), toggleCycle.end(), mode);
    const size_t position = found == toggleCycle.end() ? 0 : size_t(found - toggleCycle.begin());
    return toggleCycle[(position + 1) % toggleCycle.size()];
}

} // namespace AppearanceModes
