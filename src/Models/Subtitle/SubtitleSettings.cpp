/*
 * Converts the overlay settings to and from a flat JSON object with one key per field. The key
 * names in the two functions must stay equal, or a written object can no longer be read back.
 */
#include "Models/Subtitle/SubtitleSettings.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &j, const SubtitleSettings &settings)
{
    j = nlohmann::json::object();
    j["subtitleVisible"] = settings.subtitleVisible;
    j["subtitleFontSize"] = settings.subtitleFontSize;
    j["subtitleX"] = settings.subtitleX;
    j["subtitleY"] = settings.subtitleY;
    j["subtitleOpacity"] = settings.subtitleOpacity;
    j["subtitleColor"] = JsonFields::text(settings.subtitleColor);
    j["onlySegmentSubtitle"] = settings.onlySegmentSubtitle;
}

void from_json(const nlohmann::json &j, SubtitleSettings &settings)
{
    using R = SubtitleSettings;
    // Built once, on the first call, and reused by later ones; nothing in it depends on `j`.
    static const JsonFields::FieldTable<R> fields{
        JsonFields::requiredField("subtitleVisible", &R::subtitleVisible),
        JsonFields::requiredField("subtitleFontSize", &R::subtitleFontSize),
        JsonFields::requiredField("subtitleX", &R::subtitleX),
        JsonFields::requiredField("subtitleY", &R::subtitleY),
        JsonFields::requiredField("subtitleOpacity", &R::subtitleOpacity),
        JsonFields::requiredField("subtitleColor", &R::subtitleColor),
        JsonFields::requiredField("onlySegmentSubtitle", &R::onlySegmentSubtitle),
    };
    // The whole record is read before the assignment, so if the reading throws, `settings` keeps
    // its earlier values.
    settings = JsonFields::readRecord(j, fields);
}
