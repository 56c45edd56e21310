/*
 * Converts one recent-file entry to and from JSON, with its time as ISO 8601 text. An entry is
 * read completely or not at all.
 */
#include "Models/Config/FileHistoryItem.h"

#include "Foundation/Iso8601WholeSeconds.h"
#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &j, const FileHistoryItem &item)
{
    j = nlohmann::json::object();
    j["filePath"] = JsonFields::text(item.filePath);
    j["fileName"] = JsonFields::text(item.fileName);
    // Fractions of a second are not written, so an entry with milliseconds does not compare equal
    // after reloading.
    j["timestamp"] = JsonFields::text(Iso8601WholeSeconds::format(item.timestamp));
}

void from_json(const nlohmann::json &j, FileHistoryItem &item)
{
    FileHistoryItem out;
    out.filePath = JsonFields::required<QString>(j, "filePath");
    out.fileName = JsonFields::required<QString>(j, "fileName");
    const QString stamp = JsonFields::required<QString>(j, "timestamp");
    const auto date = Iso8601WholeSeconds::parse(stamp);
    // A text that does not parse is an error and not an empty time; the message quotes it.
    if (!date)
        throw JsonFields::ReadError("/timestamp", "not an ISO 8601 date-time with whole seconds: " + stamp.toStdString());
    out.timestamp = *date;
    item = std::move(out);
}
