/*
 * Converts one frozen argument list to and from JSON, filling a local object first so that a
 * failed read leaves the caller's snapshot unchanged.
 */
#include "Models/Export/ResolvedPathSnapshot.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &j, const ResolvedPathSnapshot &p)
{
    j = nlohmann::json::object();
    j["kind"] = p.kind;
    JsonFields::putOptional(j, "engine", p.engine);
    j["args"] = JsonFields::texts(p.args);
    j["isComplete"] = p.isComplete;
}

void from_json(const nlohmann::json &j, ResolvedPathSnapshot &p)
{
    ResolvedPathSnapshot out;
    out.kind = JsonFields::required<ResolvedPathKind>(j, "kind");
    // A hardware path without an engine still reads, but selectedPath never matches it.
    out.engine = JsonFields::optional<HardwareEngine>(j, "engine");
    out.args = JsonFields::required<QStringList>(j, "args");
    out.isComplete = JsonFields::required<bool>(j, "isComplete");
    p = out;
}
