#pragma once

#include "Platform/PackageManager.h"
#include "Platform/ToolSource.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;
struct ToolLocatorCheck;

// The located ffmpeg and ffprobe (always a pair from one folder), where they came
// from, and the environment to start them with. An immutable value, shared freely
// between threads; every component that launches a tool is handed one.
class ToolLocator
{
public:
    // What a search looks at besides its arguments; tests inject their own.
    struct SearchContext {
        // The application's resources folder ("<executable folder>/../share/kadrel"),
        // empty when the application has none. Its "bin" subfolder may hold the tools.
        QString resourcesDirectory;
        // The application's own environment: its PATH gives the system folders and
        // the version probe runs with it.
        QProcessEnvironment environment;
        // The folders searched after PATH, in order. Homebrew's Linux prefix
        // stands where macOS has "/opt/homebrew/bin": the setup screen may tell
        // the user to "brew install ffmpeg", and the result must then be found.
        QStringList fixedSystemDirectories{QStringLiteral("/usr/local/bin"), PackageManager::linuxbrewBinDirectory(),
                                           QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
        // Bound on the "ffmpeg -version" probe, so a hung binary cannot freeze start-up.
        int versionProbeTimeoutMs = 10000;
        // Leave the probe to the caller (ToolLocatorCheck::pendingVersionCheck), so
        // that start-up need not wait for a child process before opening a video.
        bool deferVersionCheck = false;

        static SearchContext current();
    };

    ToolLocator(QString ffmpegURL, QString ffprobeURL, std::optional<QString> binDirectory,
                ToolSource source);

    // Absolute path of the ffmpeg executable.
    const QString &ffmpegURL() const { return m_ffmpegURL; }
    // Absolute path of the ffprobe executable (same folder as ffmpeg).
    const QString &ffprobeURL() const { return m_ffprobeURL; }
    // The tools' folder when they are bundled with the application; none otherwise.
    const std::optional<QString> &binDirectory() const { return m_binDirectory; }
    ToolSource source() const { return m_source; }

    // The environment for a tool child process: the application's own environment,
    // with the bundled tools' folder in front of PATH when there is one. Read anew
    // on every call.
    QProcessEnvironment environment() const;
    // The same, starting from `base` instead of the process environment.
    QProcessEnvironment environment(const QProcessEnvironment &base) const;

    // Searches the bundle, then (when allowed) the extra folder and the system folders.
    // Synchronous: blocks while the version probe of a non-bundled ffmpeg runs.
    static ToolLocatorCheck check(const std::optional<QString> &extraSearchDirectory,
                                  bool allowSystemFallback);
    static ToolLocatorCheck check(const std::optional<QString> &extraSearchDirectory,
                                  bool allowSystemFallback, const SearchContext &context);

    // The folder the user chose, stored under "kadrel.toolsDirectory"; none when absent or empty.
    static std::optional<QString> storedToolsDirectory();
    static std::optional<QString> storedToolsDirectory(const QSettings &settings);
    // Stores the folder's path; none removes the key.
    static void setStoredToolsDirectory(const std::optional<QString> &directory);
    static void setStoredToolsDirectory(QSettings &settings, const std::optional<QString> &directory);

    // "ffmpeg", "ffprobe".
    static const QStringList &toolNames();
    static QString toolsDirectoryKey();

private:
    QString m_ffmpegURL;
    QString m_ffprobeURL;
    std::optional<QString> m_binDirectory;
    ToolSource m_source;
};
