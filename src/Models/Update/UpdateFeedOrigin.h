#pragma once

#include "Models/Update/UpdateManifest.h"

// The feed a manifest came from, and the download kind recommended for it:
// GitHub for the primary feed, object storage for the mirror.
enum class UpdateFeedOrigin { primary, mirror };

inline UpdateManifest::Download::Kind preferredDownloadKind(UpdateFeedOrigin origin)
{
    return origin == UpdateFeedOrigin::primary ? UpdateManifest::Download::Kind::github
                                               : UpdateManifest::Download::Kind::oss;
}
