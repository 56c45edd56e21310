/*
 * Assigns folder names to segment groups in two passes that share one set of used keys, so
 * configured names claim their keys before plain letters do.
 */
#include "Planning/SegmentGroupFolderResolver.h"

#include "Planning/ExportDirectoryNameValidator.h"
#include "Planning/ExportSpecFolderResolver.h"

namespace SegmentGroupFolderResolver {

QString uniqueName(const QString &name, QSet<QString> &usedKeys)
{
    return ExportSpecFolderResolver::uniqueName(name, usedKeys);
}

QHash<QString, QString> folderNames(const QList<SegmentGroupSetting> &groups)
{
    const QList<SegmentGroupSetting> normalized = SegmentGroupSetting::normalized(groups);
    QHash<QString, QString> names;
    QSet<QString> used;
    for (const auto &g : normalized) {
        if (!g.folderName)
            continue;
        const auto trimmed = ExportDirectoryNameValidator::normalizedInput(*g.folderName);
        // A name that fails the check is not inserted, which leaves its group to the letter pass
        // below.
        if (trimmed && !ExportDirectoryNameValidator::issue(*trimmed))
            names.insert(g.letter, uniqueName(*trimmed, used));
    }
    // Merging this pass into the first would let a letter take a key that a later group has
    // configured.
    for (const auto &g : normalized) {
        if (!names.contains(g.letter))
            names.insert(g.letter, uniqueName(g.letter, used));
    }
    return names;
}

} // namespace SegmentGroupFolderResolver
