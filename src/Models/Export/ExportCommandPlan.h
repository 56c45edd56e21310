#pragma once

#include <QList>
#include <QStringList>

// The ffmpeg arguments of one output, between the command head (seek, input,
// duration, progress) and the output path, in six ordered groups.
struct ExportCommandPlan {
    QStringList metadataArgs; // metadata mapping and container flags
    QStringList videoArgs;    // stream copy or filter, rate control, keyframe interval
    QStringList encoderArgs;  // encoder, profile, tag, pixel format
    QStringList audioArgs;    // audio codec and bit rate
    // The source's streams the output keeps, with their own codecs and labels
    // (ExportStreamSelection): made for the source at hand, never frozen
    // into snapshots.
    QStringList streamArgs;
    QStringList extraArgs;    // the settings' extra parameters, verbatim
    // The source's subtitle streams (indexes) converted ahead of the run, the
    // n-th given to ffmpeg as input n + 1 (ExportStreamSelection).
    QList<int> extractions;
    // Whether the output keeps subtitle streams: copied, their last cue runs
    // on past the output's end.
    bool keepsSubtitles = false;

    // The six groups in order: what goes on the command line (and, without
    // the streams, into snapshots).
    QStringList effectiveArgs() const
    {
        return metadataArgs + videoArgs + encoderArgs + audioArgs + streamArgs + extraArgs;
    }

    friend bool operator==(const ExportCommandPlan &, const ExportCommandPlan &) = default;
};
