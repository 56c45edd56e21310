#pragma once

#include "Platform/OsRelease.h"
#include "Platform/PackageManager.h"

#include <QString>
#include <QStringList>

#include <optional>

// Picks the package manager to name for installing ffmpeg:
// 1. the manager of the distribution (os-release ID, then ID_LIKE in order)
//    when its program is on PATH;
// 2. else Homebrew, when it is installed (on PATH or in its usual Linux places);
// 3. else any manager of the table whose program is on PATH (a derivative
//    whose os-release names no known relative);
// 4. else none, and the caller offers the ffmpeg download page.
// Cheap enough to run on every drawing of the setup screen.
class PackageManagerDetector
{
public:
    // What detection reads; tests hand in their own.
    struct Environment {
        QStringList osReleasePaths = OsRelease::standardPaths();
        // The value of PATH: folders separated by ':'. Empty and relative
        // entries are skipped (they name the working folder, not the system).
        QString path;
        // Where Homebrew lives when it is not on PATH.
        QStringList brewPaths;

        // The running process: the standard os-release files, its PATH, and
        // "brew" in PackageManager::homebrewBinDirectories().
        static Environment current();
    };

    static std::optional<PackageManager> detect(const Environment &environment = Environment::current());

    // The absolute path of `program` in the first folder of `path` that holds
    // it as an executable file; empty when none does.
    static QString findOnPath(const QString &program, const QString &path);
    static bool isExecutableFile(const QString &filePath);
};
