#pragma once

#include "Models/Export/HardwareControlMode.h"
#include "Models/Export/HardwareEngine.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The rate control of one hardware engine. Identity is the engine.
struct HardwareEngineSetting {
    HardwareEngine engine = HardwareEngine::videotoolbox;
    HardwareControlMode mode = HardwareControlMode::quality;
    // 1 to 100 when valid.
    std::optional<qint64> quality;
    // Megabits per second, 0.1 to 800 when valid.
    std::optional<double> bitrateMbps;

    HardwareEngine id() const { return engine; }

    // The field the mode uses is present and in range (both ends included); the
    // other field is neither checked nor cleared. NaN is never in range.
    bool isValid() const;

    friend bool operator==(const HardwareEngineSetting &, const HardwareEngineSetting &) = default;
};

// JSON: "engine", "mode" always; "quality" and "bitrateMbps" only when present.
// Reading is strict (unknown engine or mode text, wrong types fail the record)
// and does not check validity.
void to_json(nlohmann::json &j, const HardwareEngineSetting &setting);
void from_json(const nlohmann::json &j, HardwareEngineSetting &setting);
