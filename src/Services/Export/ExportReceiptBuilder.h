#pragma once

#include "Models/Export/ExportReceipt.h"
#include "Models/Export/ExportResult.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/ExportType.h"
#include "Models/Video/VideoInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The receipt of a finished export: what was written, how large, and what the
// source and its discarded segments weighed. Interface thread (texts are
// looked up in the active language); file sizes are read from disk.
namespace ExportReceiptBuilder {

// What a run expects of one output, in the order of its outputs.
struct Entry {
    QString name;
    ExportType type = ExportType::master;
    QString typeLabel;
    std::optional<QString> groupId;
    // The texts of conversions() for the output.
    QStringList conversions = {};
};

// The source as the run saw it.
struct Source {
    QString path;                        // empty without a video
    std::optional<qint64> probedSize;    // the probe's file size, when probed
    double videoDuration = 0;            // seconds
    QList<double> discardedDurations;    // seconds of each discarded segment
};

// The name of a user preset by id; none when it no longer exists.
using PresetNameLookup = std::function<std::optional<QString>(const QString &id)>;

// The label shown for an output's export choice.
QString label(const SegmentExportSettings &settings, const PresetNameLookup &userPresetName);

// What an output of these settings converts of the source's tracks to fit
// its container, as the export check named it before the run ("audio track 1
// (pcm_u8) converted to ALAC"); none for a source not probed.
QStringList conversions(const SegmentExportSettings &settings, const VideoInfo *videoInfo);

// 0 for an empty path, a missing or unreadable file.
qint64 fileSizeBytes(const QString &path);

// The share of `sourceSize` that the discarded segments stand for; at most
// the source size, 0 when anything is unknown.
qint64 discardedBytesEstimate(qint64 sourceSize, double videoDuration, const QList<double> &discardedDurations);

// Entry i describes output i; outputs without an entry are named after their
// file and labelled as master.
ExportReceipt make(const ExportResult &result, const QList<Entry> &entries, bool coversFullTimeline,
                   const QString &outputDirectory, const Source &source);

} // namespace ExportReceiptBuilder
