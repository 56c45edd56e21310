#pragma once

#include "Models/Export/ExportRequestItem.h"
#include "Models/Export/ExportRequestKind.h"

#include <QList>
#include <QUuid>

// What the user asked to export. Every request has a fresh id, so two requests
// made at different moments for the same segment are not equal.
struct ExportRequest {
    QUuid id = QUuid::createUuid();
    ExportRequestKind kind;
    QList<ExportRequestItem> items; // segment order; empty for wholeAudio
    bool hasGroupedSegments = false;
    bool hasAudio = false;
    // Segments of a batch left out for being too short to hold one frame:
    // nothing is written for them, and the preflight names them.
    QList<ExportRequestItem> skippedItems;

    friend bool operator==(const ExportRequest &, const ExportRequest &) = default;
};
