#pragma once

#include <QString>
#include <QUuid>

// One finding of an import review, its message already localised.
struct SubtitleImportIssue {
    enum class Severity { error, warning };

    QUuid id = QUuid::createUuid();
    Severity severity = Severity::warning;
    QString message;
};
