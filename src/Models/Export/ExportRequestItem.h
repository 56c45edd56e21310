#pragma once

#include "Models/Export/ExportSpecDescriptor.h"
#include "Models/Export/SegmentExportSettings.h"

#include <QString>

#include <optional>

// One output asked for. Identity is the segment id.
struct ExportRequestItem {
    qint64 segmentId = 0;
    std::optional<QString> groupId;
    std::optional<ExportSpecDescriptor> spec;
    SegmentExportSettings settings;
    double start = 0;
    double end = 0;
    std::optional<QString> segmentName; // the custom name, or the localised default name
    std::optional<QString> customName;  // the segment's own name only
    QString displayName;
    bool isAudioOnly = false; // exactly when the settings' type is audio

    qint64 id() const { return segmentId; }

    // Field by field; a NaN start or end equals nothing.
    friend bool operator==(const ExportRequestItem &, const ExportRequestItem &) = default;
};
