/*
 * Works out a folder for each item and the list of distinct folders to preview. makePlan fixes the
 * root once, then lets the group and after it the spec add one level each, so a spec folder lies
 * inside its group folder. Names go through appended, which makes them fit for a single path
 * component, and relativePath turns the result into its preview form.
 */
#include "Planning/ExportDestinationPlanner.h"

#include "Planning/ExportFileNaming.h"

#include <QDir>
#include <QSet>

namespace ExportDestinationPlanner {

namespace {

QString appended(const QString &directory, const QString &component)
{
    // cleanPath removes the doubled slash that a base ending in "/" would cause: "/out/" and "A"
    // give "/out/A".
    return QDir::cleanPath(directory + QLatin1Char('/') + ExportFileNaming::safePathComponent(component));
}

} // namespace

QString rootDirectory(const QString &baseDirectory, bool appendVideoNameFolder, const QString &videoBaseName)
{
    if (appendVideoNameFolder && !videoBaseName.isEmpty())
        return appended(baseDirectory, videoBaseName);
    return baseDirectory;
}

ExportDestinationPlan makePlan(const ExportDestinationOptions &options,
                               const QHash<QString, QString> &groupFolderNames,
                               const QHash<ExportSpecKey, QString> &specFolderNames,
                               const QList<ExportDestinationItem> &items)
{
    ExportDestinationPlan plan;
    plan.rootDirectory = rootDirectory(options.baseDirectory, options.appendVideoNameFolder, options.videoBaseName);
    // The set only answers whether a folder was met before; the plan's list keeps the order of
    // first appearance.
    QSet<QString> seen;
    for (const auto &item : items) {
        QString directory = plan.rootDirectory;
        if (item.groupId && options.organizeByGroup) {
            if (auto it = groupFolderNames.constFind(*item.groupId); it != groupFolderNames.constEnd())
                directory = appended(directory, *it);
        }
        if (item.specKey && options.organizeBySpec) {
            if (auto it = specFolderNames.constFind(*item.specKey); it != specFolderNames.constEnd())
                directory = appended(directory, *it);
        }
        plan.directories.insert(item.segmentId, directory);
        const QString relative = relativePath(directory, plan.rootDirectory);
        if (!seen.contains(relative)) {
            seen.insert(relative);
            plan.previewRelativeDirectories.append(relative);
        }
    }
    return plan;
}

QString relativePath(const QString &directory, const QString &root)
{
    const QString dir = QDir::cleanPath(directory);
    const QString base = QDir::cleanPath(root);
    // Items placed in the root itself therefore enter the preview as an empty string.
    if (dir == base)
        return {};
    QString text = dir;
    // The slash at the end keeps "/out/AB" from passing as a folder below "/out/A". A root such as
    // "/" already has one.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (dir.startsWith(prefix))
        text = dir.mid(prefix.size());
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

} // namespace ExportDestinationPlanner
