#pragma once

#include "Models/Export/ExportFormat.h"
#include "Planning/ExportFileNaming.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What one output's file name is made of. The export check and the run both
// name an output by it, so that the name the check finds too long is the one
// the run writes, and the file the run looks for before it writes anything
// is the file it then writes.
struct ExportOutputName {
    // The segment prefix, or else the source's file name without its last
    // extension (ExportOutputRunner::namePrefix).
    QString namePrefix;
    // The recording's wall-clock start; an unknown one gives "000000", the
    // same length as every other time of day.
    QDateTime creationTime;
    // Where the output begins in the source (seconds).
    double start = 0;
    // The output's place in a run of several; none for an output of its own.
    std::optional<qint64> outputNumber;
    // The name the output carries after its time (and number), if any.
    std::optional<QString> customName;

    // "HHMMSS" of the recording's wall-clock time where the output begins.
    QString timeOfDay() const;

    // "<prefix>_<time>[-<number>][-<name>]" with the container's extension
    // (ExportFileNaming::plannedVideoFileName).
    ExportFileNaming::FileName video(ExportFormat container) const;
    // The same with the audio codec's extension (audioExtension).
    ExportFileNaming::FileName audio(const QString &audioCodec) const;

    // The extension of a copy of the codec's sound
    // (ExportParamsBuilder::audioFileExtension). Without a codec (no audio
    // stream, or it is not known yet) nothing is written: ".audio", longer
    // than any codec's, stands in.
    static QString audioExtension(const QString &audioCodec);
};
