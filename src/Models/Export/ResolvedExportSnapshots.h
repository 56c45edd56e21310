#pragma once

#include "Models/Export/ExportFormat.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/ResolvedPathSnapshot.h"
#include "Models/Export/SourceSignature.h"

#include <QDateTime>
#include <QList>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>

struct VideoInfo;

// The frozen argument lists of one segment's settings, built for one source, so
// that an export can be replayed later even when its preset is gone.
struct ResolvedExportSnapshots {
    // 1 is the only version ever built and selected from.
    qint64 version = 1;
    SourceSignature sourceSignature;
    ExportFormat container = ExportFormat::mp4;
    bool hardwareEnabled = false;
    bool downgradeEnabled = false;
    QList<HardwareEngine> engineOrder;
    // Hardware paths first, the software path last.
    QList<ResolvedPathSnapshot> paths;
    bool isComplete = false;
    QDateTime createdAt;

    using EnginePredicate = std::function<bool(HardwareEngine)>;

    // The frozen list that may run as it is for this source, or none. The
    // predicate (default: the local engine only) tells which engines work; it
    // is asked only when hardware paths are considered, once per engine of
    // `engineOrder`, until a path is found.
    std::optional<ResolvedPathSnapshot> selectedPath(const VideoInfo *videoInfo, const QString &audioCodec,
                                                     const EnginePredicate &isEngineAvailable = {}) const;

    // The first usable software path, looking at nothing else.
    std::optional<ResolvedPathSnapshot> softwarePath() const;

    friend bool operator==(const ResolvedExportSnapshots &, const ResolvedExportSnapshots &) = default;
};

// Every key written and required. "createdAt" is an ISO-8601 date-time text
// (UTC, "2026-01-31T12:00:00Z" on write; offsets and fractions read). One bad
// path or engine text fails the whole record.
void to_json(nlohmann::json &j, const ResolvedExportSnapshots &snapshots);
void from_json(const nlohmann::json &j, ResolvedExportSnapshots &snapshots);
