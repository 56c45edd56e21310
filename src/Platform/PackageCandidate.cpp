/*
 * Asks the system's package manager which ffmpeg version it knows. ffmpegVersion() takes the
 * command from query(), runs it with a time limit and gives the output to parse(), which chooses a
 * pattern by the manager's kind. The command and the pattern for a kind belong together: changing
 * one may need a change to the other. A failure at any step gives no value, not an error.
 */
#include "Platform/PackageCandidate.h"

#include "Platform/ChildProcessLifetime.h"
#include "Platform/VersionOrder.h"

#include <QProcess>
#include <QRegularExpression>

namespace PackageCandidate {

QStringList query(const PackageManager &manager)
{
    using K = PackageManager::Kind;
    switch (manager.kind) {
    case K::apt:
        return {QStringLiteral("apt-cache"), QStringLiteral("policy"), QStringLiteral("ffmpeg")};
    case K::dnf:
        // --cacheonly, like --no-refresh for zypper below, keeps to metadata already on disk, so
        // the query does not wait for a download.
        return {QStringLiteral("dnf"), QStringLiteral("--cacheonly"), QStringLiteral("--quiet"), QStringLiteral("info"),
                QStringLiteral("ffmpeg")};
    case K::pacman:
        return {QStringLiteral("pacman"), QStringLiteral("-Si"), QStringLiteral("ffmpeg")};
    case K::zypper:
        return {QStringLiteral("zypper"), QStringLiteral("--non-interactive"), QStringLiteral("--no-refresh"),
                QStringLiteral("info"), QStringLiteral("ffmpeg")};
    case K::brew:
        return {QStringLiteral("brew"), QStringLiteral("info"), QStringLiteral("ffmpeg")};
    }
    return {};
}

std::optional<QString> parse(PackageManager::Kind kind, const QString &output)
{
    // apt names the version it would install as the candidate; the others list
    // a "Version" per package they know (installed and offered): the newest counts.
    static const QRegularExpression candidate(QStringLiteral("^\\s*Candidate:\\s*(\\S+)\\s*$"),
                                              QRegularExpression::MultilineOption);
    static const QRegularExpression version(QStringLiteral("^\\s*Version\\s*:\\s*(\\S+)\\s*$"),
                                            QRegularExpression::MultilineOption);
    // The lazy match leaves a trailing comma out: "==> ffmpeg: stable 7.1, HEAD" gives "7.1".
    static const QRegularExpression stable(QStringLiteral("^==> ffmpeg: stable (\\S+?),?(\\s|$)"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression epoch(QStringLiteral("^\\d+:"));
    const QRegularExpression &pattern = kind == PackageManager::Kind::apt    ? candidate
                                        : kind == PackageManager::Kind::brew ? stable
                                                                             : version;
    std::optional<QString> newest;
    for (auto it = pattern.globalMatch(output); it.hasNext();) {
        QString found = it.next().captured(1);
        // The epoch is a packaging prefix, not part of the program's version: "7:6.1.1-3" becomes
        // "6.1.1-3".
        found.remove(epoch);
        if (found.isEmpty() || !found.at(0).isDigit())
            continue; // apt's "(none)"
        if (!newest || VersionOrder::compare(found, *newest) == std::strong_ordering::greater)
            newest = found;
    }
    return newest;
}

// Blocks the calling thread for up to timeoutMs, plus a second after a kill. This wait also keeps
// the starting thread alive for the child, as endWithThisProcess() needs.
std::optional<QString> ffmpegVersion(const PackageManager &manager, int timeoutMs)
{
    const QStringList command = query(manager);
    if (command.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The manager's words, not the user's language: the parse reads them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    ChildProcessLifetime::endWithThisProcess(process);
    process.start(QIODevice::ReadOnly);
    // Also false when the program could not be started, for example because it is not installed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed child time to be collected before the QProcess is destroyed.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return parse(manager.kind, QString::fromLocal8Bit(process.readAllStandardOutput()));
}

} // namespace PackageCandidate
