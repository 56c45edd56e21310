/*
 * Checks a hardware engine setting against its mode and converts it to and from JSON. Neither
 * conversion calls isValid, so an out-of-range value survives a round trip until
 * HardwareEngineSettings::normalize drops the entry.
 */
#include "Models/Export/HardwareEngineSetting.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

bool HardwareEngineSetting::isValid() const
{
    switch (mode) {
    case HardwareControlMode::quality:
        return quality.has_value() && *quality >= 1 && *quality <= 100;
    case HardwareControlMode::bitrate:
        // Written so that NaN fails both comparisons.
        return bitrateMbps.has_value() && *bitrateMbps >= 0.1 && *bitrateMbps <= 800.0;
    }
    // Reached only when mode holds a value outside the enum, which then counts as invalid.
    return false;
}

void to_json(nlohmann::json &j, const HardwareEngineSetting &setting)
{
    // Assigning a fresh object discards whatever j held before.
    j = nlohmann::json::object();
    j["engine"] = setting.engine;
    j["mode"] = setting.mode;
    JsonFields::putOptional(j, "quality", setting.quality);
    JsonFields::putOptional(j, "bitrateMbps", setting.bitrateMbps);
}

void from_json(const nlohmann::json &j, HardwareEngineSetting &setting)
{
    using R = HardwareEngineSetting;
    static const JsonFields::FieldTable<R> fields{
        JsonFields::requiredField("engine", &R::engine),
        JsonFields::requiredField("mode", &R::mode),
        JsonFields::optionalField("quality", &R::quality),
        JsonFields::optionalField("bitrateMbps", &R::bitrateMbps),
    };
    setting = JsonFields::readRecord(j, fields);
}
