#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The facts the spec folder resolver needs, filled by the export workflow.
struct ExportSpecNamingContext {
    qint64 sourceShortEdge = 0;  // 0 when unknown
    QString masterExtension;      // of the file a master copy writes ("mp4", "mov"), lower case
    QString audioExtension;       // extension audio outputs will get
    QStringList templateOrder;    // user preset ids in the user's order
    QHash<QString, qint64> templateSizes;       // user preset id → its target size
    QHash<QString, QString> configuredTypeNames; // ExportType raw value or built-in id → folder name
    QHash<QString, QString> templateFolderNames; // user preset id → its own folder name

    friend bool operator==(const ExportSpecNamingContext &, const ExportSpecNamingContext &) = default;
};
