#pragma once

#include "Models/Export/ExportCommandPlan.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/ResolvedPathSnapshot.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Planning/ExportStreamSelection.h"

#include <QString>

#include <optional>

struct VideoInfo;

// The plan of one segment as the runner executes it, and the readable command
// preview of the export parameter sheet. Pure; the preview's texts come from
// the thread-safe runtime text snapshot, so it can be built off the UI thread.
namespace ExportCommandPlanner {

// ExportParamsBuilder::makePlan for a real run, with the source's streams
// it keeps (ExportStreamSelection); settings that cannot be executed give the
// empty plan.
ExportCommandPlan makePlan(const SegmentExportSettings &exportSettings, const VideoInfo *videoInfo,
                           const QString &sourceAudioCodec,
                           const std::optional<ResolvedPathSnapshot> &snapshotPath = std::nullopt);

// What a real run of these settings keeps of the source's streams, converts
// and leaves out (none for settings that cannot be executed).
ExportStreamSelection::Selection streamSelection(const SegmentExportSettings &exportSettings,
                                                 const VideoInfo &videoInfo, const QString &sourceAudioCodec);

// Whether the plan copies the video stream as it is: the last video codec it
// names ("-c", "-codec", "-c:v", "-codec:v", "-vcodec", as ffmpeg takes the
// last) is "copy", and it does not leave the video out ("-vn").
bool copiesVideo(const ExportCommandPlan &plan);

// The plan as previewed: audio codec unknown, no snapshot path; the streams
// as for a real run.
std::optional<ExportCommandPlan> makePreviewPlan(const SegmentExportSettings &exportSettings,
                                                 const VideoInfo *videoInfo);

// The head line with placeholders (ending in " \"), one line per non-empty
// argument group and the quoted output placeholder; or the "unavailable" text.
QString previewCommand(const SegmentExportSettings &exportSettings, ExportFormat format, const VideoInfo *videoInfo);

} // namespace ExportCommandPlanner
