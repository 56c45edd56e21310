#pragma once

#include "Platform/ToolVersionWarning.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// The version check of the installed ffmpeg: detection from "ffmpeg -version" and
// comparison with the supported minimum. An older ffmpeg is never refused, only
// warned about.
namespace ToolchainRequirement {

// "5.1".
QString minimumVersion();

// How long the version probe may take before it is killed and counts as unreadable.
inline constexpr int defaultVersionProbeTimeoutMs = 10000;

// A warning when the ffmpeg at `ffmpegPath` reports a version older than the minimum.
std::optional<ToolVersionWarning> versionWarning(const QString &ffmpegPath,
                                                 const QProcessEnvironment &environment
                                                 = QProcessEnvironment::systemEnvironment(),
                                                 int timeoutMs = defaultVersionProbeTimeoutMs);

// The word after "version" on the first line of "ffmpeg -version"; none when the tool
// cannot be started, fails, hangs past `timeoutMs`, or prints something unreadable.
std::optional<QString> detectVersion(const QString &ffmpegPath,
                                     const QProcessEnvironment &environment
                                     = QProcessEnvironment::systemEnvironment(),
                                     int timeoutMs = defaultVersionProbeTimeoutMs);

} // namespace ToolchainRequirement
