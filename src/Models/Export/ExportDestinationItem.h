#pragma once

#include "Models/Export/ExportSpecKey.h"

#include <QString>

#include <optional>

// One output to place.
struct ExportDestinationItem {
    qint64 segmentId = 0;
    std::optional<QString> groupId;      // "A" to "Z"; none when ungrouped
    std::optional<ExportSpecKey> specKey; // none when the output has no spec

    friend bool operator==(const ExportDestinationItem &, const ExportDestinationItem &) = default;
};
