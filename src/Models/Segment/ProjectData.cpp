/*
 * Converts a project's data to and from JSON, with dates as texts in whole seconds. Reading goes
 * field by field and throws on the first bad one; only videoModifiedAt may be absent. formatDate()
 * writes UTC, while parseDate() also accepts other offsets and converts them.
 */
#include "Models/Segment/ProjectData.h"

#include "Models/JsonFields.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <nlohmann/json.hpp>

std::string ProjectData::formatDate(const QDateTime &date)
{
    QDateTime utc = date.toUTC();
    // Drops the fraction instead of rounding: 12:00:05.900 is written as 12:00:05Z.
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
}

QDateTime ProjectData::parseDate(const nlohmann::json &value)
{
    const QString text = JsonFields::decode<QString>(value);
    // Checked before Qt parses, because Qt::ISODate also accepts looser forms, such as a date
    // alone or fractional seconds.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    QDateTime date;
    if (form.match(text).hasMatch())
        date = QDateTime::fromString(text, Qt::ISODate);
    // Catches both a text of the wrong form, for which date was never set, and one of the right
    // form with an impossible value, such as month 13.
    if (!date.isValid())
        throw JsonFields::ReadError("", "not an internet date-time with whole seconds: " + text.toStdString());
    // Normalised so that the offset is not kept: 12:00:00+02:00 becomes 10:00:00 UTC.
    return date.toUTC();
}

namespace {

// Looks the key up itself so that a missing one is reported with its path, then parses under that
// same path.
QDateTime requiredDate(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw JsonFields::ReadError(JsonFields::pointerToken(key), "missing key");
    return JsonFields::withPath(JsonFields::pointerToken(key), [&] { return ProjectData::parseDate(*it); });
}

} // namespace

ProjectData ProjectData::fromJson(const nlohmann::json &json)
{
    JsonFields::requireObject(json);
    ProjectData p;
    p.version = JsonFields::required<qint64>(json, "version");
    p.videoPath = JsonFields::required<QString>(json, "videoPath");
    const auto modified = json.find("videoModifiedAt");
    // Absent and null both mean no known modification time; any other value must parse.
    if (modified != json.end() && !modified->is_null())
        p.videoModifiedAt = JsonFields::withPath("/videoModifiedAt", [&] { return parseDate(*modified); });
    p.segmentPrefix = JsonFields::required<QString>(json, "segmentPrefix");
    p.cutPoints = JsonFields::required<QList<double>>(json, "cutPoints");
    p.segments = JsonFields::required<QList<SegmentProperties>>(json, "segments");
    p.subtitlePointsOfInterest = JsonFields::required<QList<qint64>>(json, "subtitlePointsOfInterest");
    p.lastOpenedAt = requiredDate(json, "lastOpenedAt");
    return p;
}

nlohmann::json ProjectData::toJson() const
{
    nlohmann::json j = nlohmann::json::object();
    j["version"] = version;
    j["videoPath"] = videoPath.toStdString();
    // Left out rather than written as null when unset; fromJson() reads the gap back as unset.
    if (videoModifiedAt)
        j["videoModifiedAt"] = formatDate(*videoModifiedAt);
    j["segmentPrefix"] = segmentPrefix.toStdString();
    j["cutPoints"] = JsonFields::array(cutPoints);
    j["segments"] = JsonFields::array(segments);
    j["subtitlePointsOfInterest"] = JsonFields::array(subtitlePointsOfInterest);
    j["lastOpenedAt"] = formatDate(lastOpenedAt);
    return j;
}
