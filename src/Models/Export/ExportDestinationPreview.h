#pragma once

#include "Models/Export/ExportDestinationPlan.h"
#include "Models/Export/ExportSpecKey.h"

#include <QHash>
#include <QString>

// What the options dialog shows; its plan is what the run receives.
struct ExportDestinationPreview {
    ExportDestinationPlan plan;
    QHash<ExportSpecKey, QString> specFolderNames;

    friend bool operator==(const ExportDestinationPreview &, const ExportDestinationPreview &) = default;
};
