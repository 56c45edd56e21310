#pragma once

#include "Models/Export/HardwareEngine.h"
#include "Models/Export/ResolvedPathKind.h"

#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One frozen argument list: the effective arguments of the plan built for one
// encoder path. The runner puts its input part before it and the output after.
struct ResolvedPathSnapshot {
    ResolvedPathKind kind = ResolvedPathKind::software;
    // Present on hardware paths only.
    std::optional<HardwareEngine> engine;
    QStringList args;
    // False marks a list that may not be run as it is.
    bool isComplete = false;

    // Complete and with arguments.
    bool isUsable() const { return isComplete && !args.isEmpty(); }

    friend bool operator==(const ResolvedPathSnapshot &, const ResolvedPathSnapshot &) = default;
};

// "engine" left out when absent; the other keys always written and required.
void to_json(nlohmann::json &j, const ResolvedPathSnapshot &path);
void from_json(const nlohmann::json &j, ResolvedPathSnapshot &path);
