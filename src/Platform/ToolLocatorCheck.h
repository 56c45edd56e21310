#pragma once

#include "Platform/ToolLocator.h"
#include "Platform/ToolVersionWarning.h"

#include <QStringList>

#include <functional>

#include <optional>

// The outcome of one tool search.
struct ToolLocatorCheck {
    // Present when one folder holds both tools.
    std::optional<ToolLocator> locator;
    // Empty when found; otherwise always "ffmpeg", "ffprobe".
    QStringList missingTools;
    // Every folder tested, in test order, including the one where the tools were found.
    QStringList searchedDirectories;
    // Present only for tools found outside the bundle whose ffmpeg is older than the minimum.
    std::optional<ToolVersionWarning> versionWarning;
    // Set instead of running the "ffmpeg -version" probe when the search was asked
    // to leave it (SearchContext::deferVersionCheck): gives what versionWarning
    // would have held. It blocks for up to the probe's time-out, so callers run
    // it off the interface thread.
    std::function<std::optional<ToolVersionWarning>()> pendingVersionCheck;
};
