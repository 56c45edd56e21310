#pragma once

#include <QString>

// Where a request's outputs go.
struct ExportDestinationOptions {
    // Absolute folder below which everything is written; always concrete (the
    // caller puts its default base folder here when the user chose none).
    QString baseDirectory;
    bool appendVideoNameFolder = true;
    QString videoBaseName; // the open video's file name without extension; may be empty
    bool organizeByGroup = false;
    bool organizeBySpec = false;

    friend bool operator==(const ExportDestinationOptions &, const ExportDestinationOptions &) = default;
};
