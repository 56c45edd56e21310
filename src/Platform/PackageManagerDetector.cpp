/*
 * Chooses a manager by testing which programs exist as executable files, without starting any of
 * them. The inputs come in an Environment value, so detect() works from the paths it is given. Its
 * passes run from the most specific evidence to the least, and the first hit returns a copy of the
 * table row.
 */
#include "Platform/PackageManagerDetector.h"

#include <QDir>
#include <QFileInfo>

PackageManagerDetector::Environment PackageManagerDetector::Environment::current()
{
    Environment environment;
    environment.path = qEnvironmentVariable("PATH");
    for (const QString &folder : PackageManager::homebrewBinDirectories())
        environment.brewPaths.append(QDir(folder).filePath(QStringLiteral("brew")));
    return environment;
}

bool PackageManagerDetector::isExecutableFile(const QString &filePath)
{
    const QFileInfo info(filePath);
    return info.isFile() && info.isExecutable();
}

QString PackageManagerDetector::findOnPath(const QString &program, const QString &path)
{
    for (const QString &folder : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QString candidate = QDir(folder).filePath(program);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::optional<PackageManager> PackageManagerDetector::detect(const Environment &environment)
{
    const auto onPath = [&](const PackageManager &manager) {
        return !findOnPath(manager.program, environment.path).isEmpty();
    };

    const OsRelease release = OsRelease::read(environment.osReleasePaths);
    // The IDs form the outer loop, so their order outranks the table's. With IDs "arch" then
    // "debian" and both programs on PATH, pacman wins although apt-get comes first in the table.
    for (const QString &id : release.candidateIDs()) {
        for (const PackageManager &manager : PackageManager::table()) {
            if (manager.distributionIDs.contains(id) && onPath(manager))
                return manager;
        }
    }

    const PackageManager &brew = PackageManager::of(PackageManager::Kind::brew);
    if (onPath(brew))
        return brew;
    for (const QString &brewPath : environment.brewPaths) {
        if (isExecutableFile(brewPath))
            return brew;
    }

    for (const PackageManager &manager : PackageManager::table()) {
        // Homebrew is skipped because its PATH test has already failed above.
        if (manager.kind != PackageManager::Kind::brew && onPath(manager))
            return manager;
    }
    return std::nullopt;
}
