/*
 * Converts the shortcut record to and from a JSON object. Both directions loop over one table of
 * key names and fields, so they cannot disagree on a key.
 */
#include "Models/Config/Shortcuts.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace {

using Member = QString Shortcuts::*;

const std::array<std::pair<const char *, Member>, 12> &members()
{
    // The size is part of the type: a new field needs a row and a larger count, and a missing row
    // would leave a null key name at the end.
    static const std::array<std::pair<const char *, Member>, 12> table{{
        {"togglePlay", &Shortcuts::togglePlay},
        {"fastForward", &Shortcuts::fastForward},
        {"rewind", &Shortcuts::rewind},
        {"previousFrame", &Shortcuts::previousFrame},
        {"nextFrame", &Shortcuts::nextFrame},
        {"addCutPoint", &Shortcuts::addCutPoint},
        {"decreaseSpeed", &Shortcuts::decreaseSpeed},
        {"increaseSpeed", &Shortcuts::increaseSpeed},
        {"undoCutPoint", &Shortcuts::undoCutPoint},
        {"customFunction", &Shortcuts::customFunction},
        {"previousSegment", &Shortcuts::previousSegment},
        {"nextSegment", &Shortcuts::nextSegment},
    }};
    return table;
}

} // namespace

void to_json(nlohmann::json &j, const Shortcuts &shortcuts)
{
    j = nlohmann::json::object();
    for (const auto &[key, member] : members())
        j[key] = JsonFields::text(shortcuts.*member);
}

void from_json(const nlohmann::json &j, Shortcuts &shortcuts)
{
    // Filled separately so that a read that throws midway leaves the caller's record unchanged.
    Shortcuts out;
    for (const auto &[key, member] : members())
        out.*member = JsonFields::required<QString>(j, key);
    shortcuts = std::move(out);
}
