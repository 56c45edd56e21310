/*
 * Converts one segment's properties to and from a JSON object. Both directions use the same keys,
 * so a key changed in one must be changed in the other or saved projects lose that field or fail
 * to read.
 */
#include "Models/Segment/SegmentProperties.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &j, const SegmentProperties &segment)
{
    j = nlohmann::json::object();
    j["id"] = segment.id;
    JsonFields::putOptional(j, "name", segment.name);
    JsonFields::putOptional(j, "groupId", segment.groupId);
    j["isDiscarded"] = segment.isDiscarded;
    j["videoExported"] = segment.videoExported;
    j["audioExported"] = segment.audioExported;
    // The settings write themselves through their own toJson, unlike the plain text fields above.
    if (segment.exportSettings)
        j["exportSettings"] = segment.exportSettings->toJson();
}

void from_json(const nlohmann::json &j, SegmentProperties &segment)
{
    // Fields are collected in a local and moved over at the end, so a read that throws midway
    // leaves the caller's segment untouched.
    SegmentProperties out;
    out.id = JsonFields::required<qint64>(j, "id");
    out.name = JsonFields::optional<QString>(j, "name");
    out.groupId = JsonFields::optional<QString>(j, "groupId");
    out.isDiscarded = JsonFields::required<bool>(j, "isDiscarded");
    out.videoExported = JsonFields::required<bool>(j, "videoExported");
    out.audioExported = JsonFields::required<bool>(j, "audioExported");
    out.exportSettings = JsonFields::optional<SegmentExportSettings>(j, "exportSettings");
    segment = std::move(out);
}
