#pragma once

#include "Models/Export/ExportPreflightSeverity.h"

#include <QString>
#include <QUuid>

#include <optional>

// One preflight finding, already localised. Fresh id for every issue.
struct ExportPreflightIssue {
    QUuid id = QUuid::createUuid();
    ExportPreflightSeverity severity = ExportPreflightSeverity::warning;
    std::optional<QString> segmentName; // none for the whole request
    std::optional<qint64> segmentId;    // none for the whole request
    QString message;
    std::optional<QString> fix;

    friend bool operator==(const ExportPreflightIssue &, const ExportPreflightIssue &) = default;
};
