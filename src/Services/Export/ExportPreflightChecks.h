#pragma once

#include "Models/Export/ExportPreflightIssue.h"
#include "Models/Export/ExportRequestItem.h"
#include "Models/Export/ResolvedVideoCodec.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/Video/VideoFrameIndex.h"
#include "Models/Video/VideoInfo.h"
#include "Planning/ExportFileNaming.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The checks run on every output of a request before it is exported: what
// will lose quality, enlarge the picture, raise the frame rate, need a
// missing preset or hardware encoder, convert the audio, grow much larger
// than its source, or cannot run at all. Pure over values; texts in the
// active language. The export workflow supplies the facts that need probing.
namespace ExportPreflightChecks {

// What an item's checks need besides its settings.
struct Facts {
    const VideoInfo *videoInfo = nullptr; // null when the source could not be probed
    QString sourceAudioCodec;             // empty: none, or the probe failed
    bool isLostPreset = false;
    bool hardwareAvailable = true;        // the runner's answer, when it was asked
    QDateTime creationTime;               // the recording's; unknown: its time of day stands as "000000"
};

// Whether the item's checks need the runner's hardware answer.
bool needsHardwareCheck(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                        const QString &sourceAudioCodec);

// The item's findings, in check order.
QList<ExportPreflightIssue> issues(const ExportRequestItem &item, const Facts &facts);

// The finding for an item left out of the run because it is too short to
// hold one frame: the run handles it by itself, writing nothing for it.
ExportPreflightIssue shorterThanFrameIssue(const ExportRequestItem &item);

// The finding for a whole request whose video's clock jumps back (`index`,
// null when its frames are not known): only what comes before the jump is
// on the timeline and in the outputs.
std::optional<ExportPreflightIssue> clockJumpIssue(const VideoFrameIndex *index);

// The file name the run gives the item's output (ExportOutputName), its
// time of day from the facts' creation time. `namePrefix` is the outputs'
// prefix, `outputNumber` the item's number in a run of several outputs (none
// for one output); the facts give the output's extension.
ExportFileNaming::FileName plannedFileName(const ExportRequestItem &item, const QString &namePrefix,
                                           std::optional<qint64> outputNumber, const Facts &facts);

// The finding for an item whose output's name (plannedFileName) would pass the
// longest a file system allows: the planner shortens it (ExportFileNaming), and
// the check says so before anything runs. None when the name fits.
std::optional<ExportPreflightIssue> shortenedNameIssue(const ExportRequestItem &item, const QString &namePrefix,
                                                       std::optional<qint64> outputNumber, const Facts &facts);

// 25 for 25 and 29.9996, "29.97" for 29.97003; a point, whatever the locale.
QString formatFPS(double value);
// The share of the source's bytes a segment of this length stands for.
std::optional<qint64> sourceBytesForSegment(const VideoInfo &videoInfo, double segmentDuration);
// The size of a bit-rate-controlled encode; none for quality-controlled ones.
std::optional<qint64> estimatedOutputBytes(const SegmentExportSettings &settings, ResolvedVideoCodec codec,
                                           bool hardwareAvailable, double duration);

} // namespace ExportPreflightChecks
