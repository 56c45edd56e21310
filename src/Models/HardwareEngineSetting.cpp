/*
 * Checks an engine setting against the range of its chosen mode and converts it to and from JSON;
 * from_json checks field types but not ranges, so a setting just read can still fail isValid().
 */
#include "Models/HardwareEngineSetting.h"

#include "Models/JsonFields.h"

bool HardwareEngineSetting::isValid() const
{
    switch (mode) {
    case HardwareControlMode::quality:
        return quality.has_value() && *quality >= 1 && *quality <= 100;
    case HardwareControlMode::bitrate:
        // Written so that NaN fails both comparisons.
        return bitrateMbps.has_value() && *bitrateMbps >= 0.1 && *bitrateMbps <= 800.0;
    }
    return false;
}

void to_json(nlohmann::json &j, const HardwareEngineSetting &setting)
{
    j = nlohmann::json::object();
    j["engine"] = setting.engine;
    j["mode"] = setting.mode;
    JsonFields::putOptional(j, "quality", setting.quality);
    JsonFields::putOptional(j, "bitrateMbps", setting.bitrateMbps);
}

void from_json(const nlohmann::json &j, HardwareEngineSetting &setting)
{
    // Filled as a local first, so a missing or wrongly typed field throws before the caller's
    // setting is changed.
    HardwareEngineSetting out;
    out.engine = JsonFields::required<HardwareEngine>(j, "engine");
    out.mode = JsonFields::required<HardwareControlMode>(j, "mode");
    out.quality = JsonFields::optional<qint64>(j, "quality");
    out.bitrateMbps = JsonFields::optional<double>(j, "bitrateMbps");
    setting = out;
}
