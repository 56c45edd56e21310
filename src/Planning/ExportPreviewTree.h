#pragma once

#include "Models/Export/ExportDestinationPlan.h"
#include "Models/Export/ExportRequestItem.h"

#include <QList>
#include <QString>

#include <optional>

// The folders a destination plan creates below its root, as an indented tree
// with the number of files each receives. Built from the plan and the items
// in one pass; siblings keep the order in which their first item was met.
struct ExportPreviewTree {
    struct Row {
        QString id;     // path below the root, components joined by "/"
        QString prefix; // tree-drawing columns and connector
        QString name;   // the folder's own name
        int fileCount = 0; // files in this folder and every folder below it

        friend bool operator==(const Row &, const Row &) = default;
    };

    int rootFiles = 0; // items whose folder is the root itself
    QList<Row> rows;   // depth first, each parent before its children

    ExportPreviewTree() = default;
    // Items whose segment has no folder in the plan are left out.
    ExportPreviewTree(const std::optional<ExportDestinationPlan> &plan, const QList<ExportRequestItem> &items);

    bool isEmpty() const { return rootFiles == 0 && rows.isEmpty(); }

    // Distinct output folders of a plan, the root always counted as one:
    // every folder of the plan's map (dot components resolved) other than the
    // root, plus one. Folders that only hold folders are not counted.
    static int directoryCount(const ExportDestinationPlan &plan);
};
