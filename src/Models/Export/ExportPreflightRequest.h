#pragma once

#include "Models/Export/ExportDestinationOptions.h"
#include "Models/Export/ExportPreflightIssue.h"
#include "Models/Export/ExportRequest.h"

#include <QList>
#include <QSet>
#include <QUuid>

// A request under check, with its findings and the segments the user adjusted
// from the preflight sheet. Derived values are computed on every read.
struct ExportPreflightRequest {
    QUuid id = QUuid::createUuid();
    ExportRequest request;
    ExportDestinationOptions options;
    QList<ExportPreflightIssue> issues;
    QSet<qint64> adjustedSegmentIds;

    // A blocking issue of a segment the user adjusted.
    bool isAdjusted(const ExportPreflightIssue &issue) const
    {
        return issue.severity == ExportPreflightSeverity::blocking && issue.segmentId
            && adjustedSegmentIds.contains(*issue.segmentId);
    }

    bool hasBlocking() const { return count(ExportPreflightSeverity::blocking) > 0; }
    int warningCount() const { return count(ExportPreflightSeverity::warning); }
    int autoCount() const { return count(ExportPreflightSeverity::auto_); }

    // Blocking issues not adjusted, in order; one without a segment always stays.
    QList<ExportPreflightIssue> unresolvedBlockingIssues() const
    {
        QList<ExportPreflightIssue> out;
        for (const auto &issue : issues) {
            if (issue.severity == ExportPreflightSeverity::blocking && !isAdjusted(issue))
                out.append(issue);
        }
        return out;
    }

    // Counts issues, not segments.
    int adjustedCount() const
    {
        int n = 0;
        for (const auto &issue : issues)
            n += isAdjusted(issue) ? 1 : 0;
        return n;
    }

private:
    int count(ExportPreflightSeverity severity) const
    {
        int n = 0;
        for (const auto &issue : issues)
            n += issue.severity == severity ? 1 : 0;
        return n;
    }
};
