#pragma once

#include "Models/Update/UpdateManifest.h"

#include <optional>

// What one successful exchange with a feed gave: a validated manifest, or the
// finding that the feed has published nothing (HTTP 404, `manifest` empty).
struct UpdateFetchOutcome {
    std::optional<UpdateManifest> manifest;

    static UpdateFetchOutcome notPublished() { return {}; }
    static UpdateFetchOutcome found(UpdateManifest manifest) { return {std::move(manifest)}; }
    bool isNotPublished() const { return !manifest; }
};
