#pragma once

#include <QStringList>

#include <functional>

// The question whether output files that already exist may be replaced: every
// file a Replace would write over, in the run's order, and the action that
// repeats the export that found them, allowed to replace exactly those.
struct OverwriteRequest {
    QStringList filePaths;
    std::function<void()> action;
};
