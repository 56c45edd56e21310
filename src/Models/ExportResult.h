#pragma once

#include <QStringList>

// The outcome of a successful export run.
struct ExportResult {
    QStringList outputFiles; // output paths, in the order they were produced
    double duration = 0;     // seconds the run took

    bool operator==(const ExportResult &) const = default;
};
