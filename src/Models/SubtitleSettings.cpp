/*
 * Writes the overlay settings as a flat JSON object of seven keys and reads them back from the
 * same keys, so a key renamed in one function must be renamed in the other.
 */
#include "Models/SubtitleSettings.h"

#include "Models/JsonFields.h"

void to_json(nlohmann::json &j, const SubtitleSettings &settings)
{
    j = nlohmann::json::object();
    j["subtitleVisible"] = settings.subtitleVisible;
    j["subtitleFontSize"] = settings.subtitleFontSize;
    j["subtitleX"] = settings.subtitleX;
    j["subtitleY"] = settings.subtitleY;
    j["subtitleOpacity"] = settings.subtitleOpacity;
    // nlohmann::json does not convert a QString by itself.
    j["subtitleColor"] = JsonFields::text(settings.subtitleColor);
    j["onlySegmentSubtitle"] = settings.onlySegmentSubtitle;
}

void from_json(const nlohmann::json &j, SubtitleSettings &settings)
{
    // Filled first and moved over at the end, so if a read throws midway, `settings` is not left
    // half changed.
    SubtitleSettings out;
    out.subtitleVisible = JsonFields::required<bool>(j, "subtitleVisible");
    out.subtitleFontSize = JsonFields::required<qint64>(j, "subtitleFontSize");
    out.subtitleX = JsonFields::required<double>(j, "subtitleX");
    out.subtitleY = JsonFields::required<double>(j, "subtitleY");
    out.subtitleOpacity = JsonFields::required<double>(j, "subtitleOpacity");
    out.subtitleColor = JsonFields::required<QString>(j, "subtitleColor");
    out.onlySegmentSubtitle = JsonFields::required<bool>(j, "onlySegmentSubtitle");
    settings = std::move(out);
}
