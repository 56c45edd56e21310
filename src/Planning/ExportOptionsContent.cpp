/*
 * Computes what the export options dialog shows and passes on, from the request, the user's
 * choices and an optional preview. Nothing is kept between calls, so results follow whatever
 * arguments are given. The whole-audio test decides several answers at once: whether spec folders
 * are offered, how many files are counted and which parts the summary has. Folder names and counts
 * depend on the preview and have fallbacks while there is none.
 */
#include "Planning/ExportOptionsContent.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportOptions.h"
#include "Planning/ExportPreviewTree.h"

#include <QFileInfo>
#include <QList>

namespace ExportOptionsContent {

namespace {

bool isWholeAudio(const ExportRequest &request)
{
    return request.kind.kind == ExportRequestKind::Case::wholeAudio;
}

} // namespace

bool isSpecAvailable(const ExportRequest &request)
{
    return !isWholeAudio(request) && !request.items.isEmpty();
}

ExportDestinationOptions options(const Choices &choices, const QString &defaultBaseDirectory,
                                 const QString &videoBaseName, const ExportRequest &request)
{
    ExportDestinationOptions out;
    out.baseDirectory = choices.baseDirectory.value_or(defaultBaseDirectory);
    out.appendVideoNameFolder = choices.appendVideoNameFolder;
    out.videoBaseName = videoBaseName;
    // The choice itself stays untouched, so it takes effect again with a later request that has
    // grouped segments.
    out.organizeByGroup = choices.organizeByGroup && request.hasGroupedSegments;
    out.organizeBySpec = isSpecAvailable(request) && choices.organizeBySpec;
    return out;
}

bool isDefaultDirectory(const Choices &choices)
{
    // Tests whether a folder was chosen, not which one: picking the default folder by hand still
    // counts as a change.
    return !choices.baseDirectory && choices.appendVideoNameFolder && !choices.organizeBySpec;
}

bool isDirectoryWritable(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isWritable();
}

QStringList groupLetters(const ExportRequest &request)
{
    QStringList letters;
    for (const auto &item : request.items) {
        if (item.groupId && !letters.contains(*item.groupId))
            letters.append(*item.groupId);
    }
    return letters;
}

QStringList specFolderNames(const ExportRequest &request, const std::optional<ExportDestinationPreview> &preview)
{
    QStringList names;
    if (!preview)
        return names;
    QList<ExportSpecKey> seen;
    for (const auto &item : request.items) {
        // Specs are told apart by key, not by folder name, so two keys with the same name yield it
        // twice. The key is marked as seen before the lookup, so a spec without a name is looked
        // up once.
        if (!item.spec || seen.contains(item.spec->key))
            continue;
        seen.append(item.spec->key);
        const auto found = preview->specFolderNames.constFind(item.spec->key);
        if (found != preview->specFolderNames.cend())
            names.append(*found);
    }
    return names;
}

int outputFileCount(const ExportRequest &request)
{
    return isWholeAudio(request) ? 1 : int(request.items.size());
}

int outputDirectoryCount(const std::optional<ExportDestinationPreview> &preview)
{
    return preview ? ExportPreviewTree::directoryCount(preview->plan) : 1;
}

QString summaryText(const ExportRequest &request)
{
    namespace K = L10nKeys::ExportOptions;
    QStringList parts;
    const bool wholeAudio = isWholeAudio(request);
    // The count shown is at least 1, even for a request without items.
    if (!wholeAudio)
        parts.append(L10n::text(K::summarySegments, {qMax<qsizetype>(request.items.size(), 1)}));
    if (request.hasGroupedSegments) {
        const QStringList letters = groupLetters(request);
        QString groups = L10n::text(K::summaryGroups, {letters.size()});
        // Up to four letters are spelled out, as in " (A / B)"; from five on only the count
        // appears, which keeps the line short.
        if (letters.size() <= 4)
            groups += QStringLiteral(" (") + letters.join(QStringLiteral(" / ")) + QLatin1Char(')');
        // Whole audio without groups gets neither this part nor the no-groups one.
        parts.append(groups);
    } else if (!wholeAudio) {
        parts.append(L10n::text(K::summaryNoGroups));
    }
    if (request.hasAudio)
        parts.append(L10n::text(K::summaryAudio));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString footerSummary(const ExportRequest &request, const std::optional<ExportDestinationPreview> &preview)
{
    namespace K = L10nKeys::ExportOptions;
    // Returning here keeps the fallback folder count of 1 from being shown as a result.
    if (!preview)
        return L10n::text(K::computing);
    return L10n::text(K::footerSummary, {outputFileCount(request), outputDirectoryCount(preview)});
}

} // namespace ExportOptionsContent
