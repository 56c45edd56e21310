#pragma once

#include "Models/Export/ExportSpecDescriptor.h"
#include "Models/Export/ExportSpecKey.h"
#include "Models/Export/ExportSpecNamingContext.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Gives every export spec slot a unique folder name: a valid configured name
// when there is one, else a name derived from the output's size or extension,
// numbered "-1", "-2" … among slots of the same base and made unique with "-2",
// "-3" … by comparison key. Pure.
namespace ExportSpecFolderResolver {

// The working record of one slot.
struct SlotInfo {
    ExportSpecKey key;
    QString base;
    std::optional<QString> explicitName;
    int ordinal = 0;      // 1-based among slots with the same base
    int totalForBase = 0; // slots with that base
};

// master, audio, the four built-in presets, every user preset, every unknown
// preset and one-off custom size used: each with its unique folder name. Keys
// of other shapes get no name.
QHash<ExportSpecKey, QString> resolvedNames(const QList<ExportSpecDescriptor> &descriptors,
                                            const ExportSpecNamingContext &context);

// The ordered, duplicate-free slot list.
QList<ExportSpecKey> orderedSlots(const QList<ExportSpecDescriptor> &descriptors,
                                  const ExportSpecNamingContext &context);

// `name`, else `name-2`, `name-3` … whose comparison key is not yet used; the
// key of the result is added to `usedKeys`.
QString uniqueName(const QString &name, QSet<QString> &usedKeys);

// `sourceShortEdge` when 1 or more, else 1080.
qint64 safeSourceEdge(qint64 sourceShortEdge);

// Leading/trailing dots, then white space stripped, lower-cased; the fallback when empty.
QString normalizedExtension(const QString &text, const QString &fallback);

} // namespace ExportSpecFolderResolver
