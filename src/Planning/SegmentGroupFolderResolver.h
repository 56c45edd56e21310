#pragma once

#include "Models/Segment/SegmentGroupSetting.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The folder name of every segment group: its valid configured name, else its
// letter, unique by comparison key ("B-2" when group A is configured as "b").
namespace SegmentGroupFolderResolver {

// Always 26 entries, "A" to "Z".
QHash<QString, QString> folderNames(const QList<SegmentGroupSetting> &groups);

// Same rule as the spec resolver's, with its own set of used keys.
QString uniqueName(const QString &name, QSet<QString> &usedKeys);

} // namespace SegmentGroupFolderResolver
