#pragma once

#include <QString>

#include <functional>

// The question whether an existing output file may be replaced: the file, and
// the action that repeats the export that found it with overwriting allowed.
struct OverwriteRequest {
    QString filePath;
    std::function<void()> action;
};
