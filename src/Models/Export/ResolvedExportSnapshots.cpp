/*
 * Chooses which frozen argument list may be replayed for a source, and converts the whole record
 * to and from JSON. Selection checks the record and the source's signature first, then tries the
 * engines in their stored order, and reaches the software path when hardware is off or downgrading
 * is allowed. Reading fills a separate object and assigns it last, so a failed read leaves the
 * target unchanged.
 */
#include "Models/Export/ResolvedExportSnapshots.h"

#include "Models/JsonFields.h"
#include "Models/Video/VideoInfo.h"

#include <nlohmann/json.hpp>

std::optional<ResolvedPathSnapshot> ResolvedExportSnapshots::selectedPath(const VideoInfo *videoInfo,
                                                                          const QString &audioCodec,
                                                                          const EnginePredicate &isEngineAvailable) const
{
    if (version != 1 || !isComplete)
        return std::nullopt;
    // Without video info the fresh signature has frame rate 0, which isCompatible refuses, so
    // nothing is selected.
    if (!SourceSignature::make(videoInfo, audioCodec).isCompatible(sourceSignature))
        return std::nullopt;

    if (hardwareEnabled) {
        // Engine order outranks path order: a later path wins if its engine comes earlier here. An
        // available engine without a usable path passes the turn to the next one.
        for (HardwareEngine engine : engineOrder) {
            const bool available = isEngineAvailable ? isEngineAvailable(engine) : HardwareEngines::isLocal(engine);
            if (!available)
                continue;
            for (const auto &p : paths) {
                if (p.kind == ResolvedPathKind::hardware && p.engine == engine && p.isUsable())
                    return p;
            }
        }
        // Hardware was asked for and none fits; the software path may step in only with
        // downgrading enabled.
        if (!downgradeEnabled)
            return std::nullopt;
    }
    return softwarePath();
}

std::optional<ResolvedPathSnapshot> ResolvedExportSnapshots::softwarePath() const
{
    for (const auto &p : paths) {
        if (p.kind == ResolvedPathKind::software && p.isUsable())
            return p;
    }
    return std::nullopt;
}

namespace {

// Throws with an empty path because the caller's withPath wrapper knows the key.
QDateTime parseDate(const nlohmann::json &j)
{
    const QString text = JsonFields::decode<QString>(j);
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw JsonFields::ReadError("", "not an ISO-8601 date-time: " + text.toStdString());
    return date;
}

} // namespace

void to_json(nlohmann::json &j, const ResolvedExportSnapshots &s)
{
    j = nlohmann::json::object();
    j["version"] = s.version;
    j["sourceSignature"] = s.sourceSignature;
    j["container"] = s.container;
    j["hardwareEnabled"] = s.hardwareEnabled;
    j["downgradeEnabled"] = s.downgradeEnabled;
    j["engineOrder"] = JsonFields::array(s.engineOrder);
    j["paths"] = JsonFields::array(s.paths);
    j["isComplete"] = s.isComplete;
    // Qt::ISODate writes whole seconds, so 12:00:00.250 is stored as 12:00:00Z.
    j["createdAt"] = s.createdAt.toUTC().toString(Qt::ISODate).toStdString();
}

void from_json(const nlohmann::json &j, ResolvedExportSnapshots &s)
{
    ResolvedExportSnapshots out;
    out.version = JsonFields::required<qint64>(j, "version");
    out.sourceSignature = JsonFields::required<SourceSignature>(j, "sourceSignature");
    out.container = JsonFields::required<ExportFormat>(j, "container");
    out.hardwareEnabled = JsonFields::required<bool>(j, "hardwareEnabled");
    out.downgradeEnabled = JsonFields::required<bool>(j, "downgradeEnabled");
    out.engineOrder = JsonFields::required<QList<HardwareEngine>>(j, "engineOrder");
    out.paths = JsonFields::required<QList<ResolvedPathSnapshot>>(j, "paths");
    out.isComplete = JsonFields::required<bool>(j, "isComplete");
    if (!j.contains("createdAt"))
        throw JsonFields::ReadError("/createdAt", "missing key");
    out.createdAt = JsonFields::withPath("/createdAt", [&] { return parseDate(j.at("createdAt")); });
    s = out;
}
