#pragma once

#include "Models/ExportCommandPlan.h"
#include "Models/ExportFormat.h"
#include "Models/ResolvedPathSnapshot.h"
#include "Models/SegmentExportSettings.h"

#include <QString>

#include <optional>

struct VideoInfo;

// The plan of one segment as the runner executes it, and the readable command
// preview of the export parameter sheet. Pure; the preview's texts come from
// the thread-safe runtime text snapshot, so it can be built off the UI thread.
namespace ExportCommandPlanner {

// ExportParamsBuilder::makePlan for a real run; settings that cannot be
// executed give the empty plan.
ExportCommandPlan makePlan(const SegmentExportSettings &exportSettings, const VideoInfo *videoInfo,
                           const QString &sourceAudioCodec,
                           const std::optional<ResolvedPathSnapshot> &snapshotPath = std::nullopt);

// Whether the plan copies the video stream as it is: the last video codec it
// names ("-c", "-codec", "-c:v", "-codec:v", "-vcodec", as ffmpeg takes the
// last) is "copy", and it does not leave the video out ("-vn").
bool copiesVideo(const ExportCommandPlan &plan);

// The bitstream filter that ends a copied video stream at a decoding time:
// "-bsf:v", "noise=drop=gt(dts*tb\,<decodeLimit>)". It drops the video packets
// decoded more than `decodeLimit` seconds after the seek (dts*tb counts from
// there) and nothing else: no byte changes, no other stream is touched.
// `decodeLimit` is written as given, so the preview can put a placeholder there.
QStringList copyEndArguments(const QString &decodeLimit);

// A plan that copies the video stream with copyEndArguments after its video
// arguments; any other plan as it is. The extra arguments still come last, so
// a "-bsf:v" of the user's own there takes the place of this one.
ExportCommandPlan withCopyEnd(ExportCommandPlan plan, const QString &decodeLimit);

// The plan as previewed: audio codec unknown, no snapshot path.
std::optional<ExportCommandPlan> makePreviewPlan(const SegmentExportSettings &exportSettings,
                                                 const VideoInfo *videoInfo);

// The head line with placeholders (ending in " \"), one line per non-empty
// argument group (a copied video stream's with its end filter, the decoding
// time as a placeholder) and the quoted output placeholder; or the
// "unavailable" text.
QString previewCommand(const SegmentExportSettings &exportSettings, ExportFormat format, const VideoInfo *videoInfo);

} // namespace ExportCommandPlanner
