/*
 * Provides the starting speed presets and converts a preset to and from JSON, leaving its three
 * steps to the conversions of Step.
 */
#include "Models/Config/SpeedPreset.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

QList<SpeedPreset> SpeedPreset::defaultPresets()
{
    // Each row gives name, fast-forward, rewind and wheel. The second, for example, moves 0.1
    // seconds either way and 5 frames per wheel step. Row order matters, as unnamed presets are
    // titled by position.
    return {
        {QString(), Step::frames(1), Step::frames(1), Step::frames(1)},
        {QString(), Step::seconds(0.1), Step::seconds(0.1), Step::frames(5)},
        {QString(), Step::seconds(1), Step::seconds(1), Step::frames(10)},
        {QString(), Step::seconds(5), Step::seconds(5), Step::seconds(1)},
        {QString(), Step::seconds(10), Step::seconds(10), Step::seconds(2)},
    };
}

void to_json(nlohmann::json &j, const SpeedPreset &preset)
{
    j = nlohmann::json::object();
    j["name"] = JsonFields::text(preset.name);
    j["fastForward"] = preset.fastForward;
    j["rewind"] = preset.rewind;
    j["wheel"] = preset.wheel;
}

void from_json(const nlohmann::json &j, SpeedPreset &preset)
{
    using R = SpeedPreset;
    // Must list the same keys as to_json.
    static const JsonFields::FieldTable<R> fields{
        JsonFields::requiredField("name", &R::name),
        JsonFields::requiredField("fastForward", &R::fastForward),
        JsonFields::requiredField("rewind", &R::rewind),
        JsonFields::requiredField("wheel", &R::wheel),
    };
    preset = JsonFields::readRecord(j, fields);
}
