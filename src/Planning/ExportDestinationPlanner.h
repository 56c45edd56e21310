#pragma once

#include "Models/Export/ExportDestinationItem.h"
#include "Models/Export/ExportDestinationOptions.h"
#include "Models/Export/ExportDestinationPlan.h"
#include "Models/Export/ExportSpecKey.h"

#include <QHash>
#include <QList>
#include <QString>

// Plans the output folder of every output below the base folder: root (base,
// plus the video-name folder), then the group folder, then the spec folder.
// Composes paths only; creates nothing. Pure.
namespace ExportDestinationPlanner {

// `baseDirectory` plus `videoBaseName` (made safe as one folder name) when
// asked and not empty.
QString rootDirectory(const QString &baseDirectory, bool appendVideoNameFolder, const QString &videoBaseName);

// Missing group or spec names leave an item one level higher; every folder
// name is appended as exactly one path component.
ExportDestinationPlan makePlan(const ExportDestinationOptions &options,
                               const QHash<QString, QString> &groupFolderNames,
                               const QHash<ExportSpecKey, QString> &specFolderNames,
                               const QList<ExportDestinationItem> &items);

// "" for the root itself, "A/" or "A/1080/" below it; a folder outside the
// root gives its whole path followed by "/".
QString relativePath(const QString &directory, const QString &root);

} // namespace ExportDestinationPlanner
