#pragma once

#include "Models/Segment/ProjectPersistenceErrorInfo.h"

#include <optional>

// The result of loading the open video's project.
struct ProjectLoadResult {
    // superseded: the load ended after another video was opened (or the store
    // was reset or went away); its result was dropped and nothing changed.
    enum class Kind { failed, noFile, loaded, superseded };

    Kind kind = Kind::noFile;
    std::optional<ProjectPersistenceErrorInfo> error; // set for `failed`

    static ProjectLoadResult failed(ProjectPersistenceErrorInfo info) { return {Kind::failed, std::move(info)}; }
    static ProjectLoadResult noFile() { return {Kind::noFile, std::nullopt}; }
    static ProjectLoadResult loaded() { return {Kind::loaded, std::nullopt}; }
    static ProjectLoadResult superseded() { return {Kind::superseded, std::nullopt}; }

    friend bool operator==(const ProjectLoadResult &, const ProjectLoadResult &) = default;
};
