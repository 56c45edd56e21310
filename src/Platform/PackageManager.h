#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// A package manager that installs ffmpeg, with the commands the setup screen
// and the version alert offer to copy. On macOS that was always Homebrew; here
// it is the distribution's own manager, Homebrew only where it is installed.
// table() is the one list of them; PackageManagerDetector picks one.
struct PackageManager {
    enum class Kind { apt, dnf, pacman, zypper, brew };

    Kind kind = Kind::apt;
    // The executable whose presence on PATH shows the manager is there.
    QString program;
    // The os-release IDs (ID or ID_LIKE) of the distributions it belongs to;
    // empty for a manager that belongs to none (Homebrew).
    QStringList distributionIDs;
    // Copied to the clipboard, never run by us.
    QString installCommand;
    QString upgradeCommand;

    // apt-get, dnf, pacman, zypper, brew: the order in which a manager found
    // on PATH without a matching os-release ID is chosen.
    static const QList<PackageManager> &table();
    static const PackageManager &of(Kind kind);

    // Offered when no manager is found.
    static QUrl ffmpegDownloadPage();

    // Where Homebrew on Linux puts its programs: the shared prefix (which the
    // tool search also looks in, since a desktop session's PATH often lacks it),
    // then the per-user one.
    static QString linuxbrewBinDirectory() { return QStringLiteral("/home/linuxbrew/.linuxbrew/bin"); }
    static QStringList homebrewBinDirectories();

    friend bool operator==(const PackageManager &, const PackageManager &) = default;
};
