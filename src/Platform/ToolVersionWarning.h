#pragma once

#include <QString>

#include <optional>

// An ffmpeg older than the supported minimum was found (it is still used).
struct ToolVersionWarning {
    QString detected; // the version word ffmpeg reports, e.g. "5.1.4-0+deb12u1"
    QString minimum;  // always ToolchainRequirement::minimumVersion()
    // The ffmpeg version the system's package manager would install, asked
    // with the version check off the interface thread (the manager takes a
    // second or more to answer); none when there is no manager or it cannot say.
    std::optional<QString> upgradeCandidate;

    // The same warning is about the same ffmpeg; what the package manager
    // offers is what it says at the time.
    friend bool operator==(const ToolVersionWarning &a, const ToolVersionWarning &b)
    {
        return a.detected == b.detected && a.minimum == b.minimum;
    }
};
