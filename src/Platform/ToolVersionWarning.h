#pragma once

#include <QString>

// An ffmpeg older than the supported minimum was found (it is still used).
struct ToolVersionWarning {
    QString detected; // the version word ffmpeg reports, e.g. "5.1.4-0+deb12u1"
    QString minimum;  // always ToolchainRequirement::minimumVersion()

    friend bool operator==(const ToolVersionWarning &, const ToolVersionWarning &) = default;
};
