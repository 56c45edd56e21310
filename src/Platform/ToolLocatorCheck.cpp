/*
 * Walks candidate folders in order of preference and stops at the first that holds both tools.
 * Each folder is recorded before it is tested, so the result lists the successful one last. A hit
 * goes through ready(), which logs it, arranges the version probe for tools from outside the
 * bundle and builds the ToolLocator. When nothing matches, the result has no locator and names
 * both tools as missing.
 */
#include "Platform/ToolLocatorCheck.h"

#include "Foundation/AppLog.h"
#include "Platform/ToolchainRequirement.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

// The search itself lives beside its outcome, so that the located tools'
// value (ToolLocator) needs nothing of it.

namespace {

// Both paths come from the same folder; locatePair() never mixes two.
struct ToolPair {
    QString ffmpeg;
    QString ffprobe;
};

// Exists, is a file (links followed), and the current user may execute it.
bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    // access() asks the system for the process's real user, and the path must first be converted
    // to the file system's encoding.
    return ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

std::optional<ToolPair> locatePair(const QString &directory)
{
    // Absolute, so that a relative PATH entry cannot make the tool depend on the
    // working directory of a later child process.
    const QDir dir(directory);
    // absoluteFilePath() does not resolve symbolic links, so a linked tool keeps the path under
    // which it was found.
    const QString ffmpeg = QFileInfo(dir.filePath(QStringLiteral("ffmpeg"))).absoluteFilePath();
    if (!isExecutableFile(ffmpeg))
        return std::nullopt;
    const QString ffprobe = QFileInfo(dir.filePath(QStringLiteral("ffprobe"))).absoluteFilePath();
    if (!isExecutableFile(ffprobe))
        return std::nullopt;
    return ToolPair{ffmpeg, ffprobe};
}

// The "bin" subfolder is tried before the resources folder itself. An empty path must stop here,
// because QDir would take it for the working directory.
QStringList bundleDirectories(const QString &resourcesDirectory)
{
    if (resourcesDirectory.isEmpty())
        return {};
    return {QDir(resourcesDirectory).filePath(QStringLiteral("bin")), resourcesDirectory};
}

QStringList systemDirectories(const ToolLocator::SearchContext &context)
{
    QStringList candidates;
    if (context.environment.contains(QStringLiteral("PATH")))
        candidates = context.environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    candidates << context.fixedSystemDirectories;
    QStringList result;
    // The first occurrence keeps its place. With the default fixed list, a PATH of
    // /usr/bin:/usr/local/bin gives /usr/bin, /usr/local/bin, the Homebrew folder, then /bin.
    for (const QString &entry : std::as_const(candidates)) {
        // Texts compare as written: "/usr/bin/" and "/usr/bin" are both searched.
        if (!entry.isEmpty() && !result.contains(entry))
            result << entry;
    }
    return result;
}

ToolLocatorCheck ready(const ToolPair &pair, std::optional<QString> binDirectory, ToolSource source,
                       QStringList searched, const ToolLocator::SearchContext &context)
{
    qCInfo(AppLog::toolLocator).noquote() << QStringLiteral("ToolLocator 就绪: source=%1 ffmpeg=%2 ffprobe=%3")
                                                 .arg(toolSourceName(source), pair.ffmpeg, pair.ffprobe);
    ToolLocatorCheck check;
    // Bundled tools are ours and not version-checked.
    if (source != ToolSource::bundled) {
        // Captures copies rather than references, because a deferred probe runs after the pair and
        // the context may be gone.
        auto probe = [ffmpeg = pair.ffmpeg, environment = context.environment,
                      timeoutMs = context.versionProbeTimeoutMs] {
            return ToolchainRequirement::versionWarning(ffmpeg, environment, timeoutMs);
        };
        if (context.deferVersionCheck)
            check.pendingVersionCheck = std::move(probe);
        else
            check.versionWarning = probe();
    }
    check.locator = ToolLocator(pair.ffmpeg, pair.ffprobe, std::move(binDirectory), source);
    check.searchedDirectories = std::move(searched);
    return check;
}

} // namespace

ToolLocatorCheck ToolLocator::check(const std::optional<QString> &extraSearchDirectory, bool allowSystemFallback)
{
    return check(extraSearchDirectory, allowSystemFallback, SearchContext::current());
}

ToolLocatorCheck ToolLocator::check(const std::optional<QString> &extraSearchDirectory, bool allowSystemFallback,
                                    const SearchContext &context)
{
    QStringList searched;
    // Bundled tools are looked for even when the system fallback is not allowed, and they win over
    // the user's folder.
    for (const QString &directory : bundleDirectories(context.resourcesDirectory)) {
        searched << directory;
        // The bundle is the one source that passes a folder for the child's PATH; the others pass
        // none.
        if (auto pair = locatePair(directory))
            return ready(*pair, QFileInfo(directory).absoluteFilePath(), ToolSource::bundled, searched, context);
    }

    if (allowSystemFallback) {
        if (extraSearchDirectory && !extraSearchDirectory->isEmpty()) {
            searched << *extraSearchDirectory;
            if (auto pair = locatePair(*extraSearchDirectory))
                return ready(*pair, std::nullopt, ToolSource::userDirectory, searched, context);
        }
        for (const QString &directory : systemDirectories(context)) {
            searched << directory;
            if (auto pair = locatePair(directory))
                return ready(*pair, std::nullopt, ToolSource::systemPath, searched, context);
        }
    }

    ToolLocatorCheck notFound;
    // Both names are listed even if some folder held one of the tools, since half a pair counts as
    // no match.
    notFound.missingTools = toolNames();
    notFound.searchedDirectories = searched;
    return notFound;
}
