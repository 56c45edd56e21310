#pragma once

#include <QStringList>

// The ffmpeg arguments of one output, between the command head (seek, input,
// duration, progress) and the output path, in five ordered groups.
struct ExportCommandPlan {
    QStringList metadataArgs; // metadata mapping and container flags
    QStringList videoArgs;    // stream copy or filter, rate control, keyframe interval
    QStringList encoderArgs;  // encoder, profile, tag, pixel format
    QStringList audioArgs;    // audio codec and bit rate
    QStringList extraArgs;    // the settings' extra parameters, verbatim

    // The five groups in order: what goes on the command line and into snapshots.
    QStringList effectiveArgs() const { return metadataArgs + videoArgs + encoderArgs + audioArgs + extraArgs; }

    friend bool operator==(const ExportCommandPlan &, const ExportCommandPlan &) = default;
};
