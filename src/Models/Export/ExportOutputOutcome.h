#pragma once

#include <QString>
#include <QtGlobal>

// How one output of a run of several ended, reported as soon as it has: either
// written (its file is finished and stays) or not written, with the reason.
// A run that stops part-way still leaves the outputs written before the stop,
// and the workflow learns of them from these reports alone.
struct ExportOutputOutcome {
    qint64 segmentId = 0;
    QString path;    // the finished file; empty when not written
    QString failure; // why it was not written (localised, plain text); empty when written

    bool isWritten() const { return failure.isEmpty(); }

    bool operator==(const ExportOutputOutcome &) const = default;
};
