/*
 * Holds one table row per manager kind and hands out references into it, so callers share the same
 * entries for the life of the program. Lookup by kind walks that table. The download page and the
 * Homebrew folders are computed apart from it and depend on no row.
 */
#include "Platform/PackageManager.h"

#include <QDir>

const QList<PackageManager> &PackageManager::table()
{
    using K = PackageManager::Kind;
    // Built on the first call and constant afterwards, so references to its rows stay valid until
    // static destruction. Row order matters: fallback detection takes the first match.
    static const QList<PackageManager> managers{
        {K::apt, QStringLiteral("apt-get"),
         {QStringLiteral("debian"), QStringLiteral("ubuntu"), QStringLiteral("linuxmint"), QStringLiteral("raspbian"),
          QStringLiteral("devuan")},
         QStringLiteral("sudo apt install ffmpeg"), QStringLiteral("sudo apt install --only-upgrade ffmpeg")},
        {K::dnf, QStringLiteral("dnf"),
         {QStringLiteral("fedora"), QStringLiteral("rhel"), QStringLiteral("centos"), QStringLiteral("rocky"),
          QStringLiteral("almalinux")},
         QStringLiteral("sudo dnf install ffmpeg"), QStringLiteral("sudo dnf upgrade ffmpeg")},
        // Arch does not support upgrading one package alone: -Syu brings the
        // whole system up to date with it.
        {K::pacman, QStringLiteral("pacman"),
         {QStringLiteral("arch"), QStringLiteral("manjaro"), QStringLiteral("endeavouros")},
         QStringLiteral("sudo pacman -S ffmpeg"), QStringLiteral("sudo pacman -Syu ffmpeg")},
        {K::zypper, QStringLiteral("zypper"),
         {QStringLiteral("opensuse"), QStringLiteral("suse"), QStringLiteral("sles"), QStringLiteral("opensuse-leap"),
          QStringLiteral("opensuse-tumbleweed")},
         QStringLiteral("sudo zypper install ffmpeg"), QStringLiteral("sudo zypper update ffmpeg")},
        {K::brew, QStringLiteral("brew"), {}, QStringLiteral("brew install ffmpeg"),
         QStringLiteral("brew upgrade ffmpeg")},
    };
    return managers;
}

const PackageManager &PackageManager::of(Kind kind)
{
    for (const PackageManager &manager : table()) {
        if (manager.kind == kind)
            return manager;
    }
    // Needs a row for each Kind: a kind added to the enum without one would reach this point,
    // which is undefined behaviour.
    Q_UNREACHABLE();
}

QUrl PackageManager::ffmpegDownloadPage()
{
    return QUrl(QStringLiteral("https://ffmpeg.org/download.html"));
}

QStringList PackageManager::homebrewBinDirectories()
{
    // The per-user folder follows the home directory at the time of the call.
    return {linuxbrewBinDirectory(), QDir::homePath() + QStringLiteral("/.linuxbrew/bin")};
}
