#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The outcome of an export run that wrote at least one file.
struct ExportResult {
    // An output of a batch that could not be written while the others were:
    // its folder had gone or could not be written to, or what ffmpeg wrote
    // was not what was asked of it.
    struct FailedOutput {
        qint64 segmentId = 0;
        QString message; // localised, from the file system: plain text

        bool operator==(const FailedOutput &) const = default;
    };

    QStringList outputFiles; // output paths, in the order they were produced
    double duration = 0;     // seconds the run took
    QList<FailedOutput> failedOutputs; // in timeline order

    bool operator==(const ExportResult &) const = default;
};
