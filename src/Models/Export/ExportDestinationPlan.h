#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The output folder of every segment of a request.
struct ExportDestinationPlan {
    QString rootDirectory;              // the base, plus the video-name folder when one is added
    QMap<qint64, QString> directories;  // segment id → absolute output folder
    QStringList previewRelativeDirectories; // distinct relative folders ("", "A/", "A/1080/"), first use first

    friend bool operator==(const ExportDestinationPlan &, const ExportDestinationPlan &) = default;
};
