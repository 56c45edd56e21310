/*
 * Decides whether libmpv is told to use its null output, by looking for signs that sound could be
 * played. The checks go from environment variables through sockets and configuration files to
 * device nodes, and the first sign found ends them with an empty string. forThisProcess() runs
 * them once against the real environment and keeps the answer.
 */
#include "Platform/AudioOutputChoice.h"

#include "Foundation/AppLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// An ALSA playback device node ("pcmC0D0p") under the sound device folder.
bool hasAlsaPlaybackDevice(const QString &root)
{
    const QDir sound(QDir(root).filePath(QStringLiteral("dev/snd")));
    // Device nodes are not regular files, so QDir lists them only with the System filter. The
    // final "p" selects playback: pcmC0D0p matches, the capture node pcmC0D0c does not.
    const QStringList nodes = sound.entryList({QStringLiteral("pcmC*p")}, QDir::System | QDir::Files);
    return !nodes.isEmpty();
}

bool hasJackServer(const QString &root)
{
    const QDir shared(QDir(root).filePath(QStringLiteral("dev/shm")));
    return !shared.entryList({QStringLiteral("jack*")}, QDir::AllEntries | QDir::System).isEmpty();
}

} // namespace

QString AudioOutputChoice::mpvAudioOutput(const QProcessEnvironment &environment, const QString &root)
{
    // A server named by the environment may be on another machine.
    for (const char *name : {"PULSE_SERVER", "PIPEWIRE_REMOTE", "JACK_DEFAULT_SERVER"}) {
        if (!environment.value(QLatin1String(name)).isEmpty())
            return QString();
    }
    const QDir top(root);
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString home = environment.value(QStringLiteral("HOME"));
    // An unset variable gives an empty entry, which exists() rejects; QDir on an empty path would
    // mean the current folder.
    const QStringList signs = {
        runtime.isEmpty() ? QString() : QDir(runtime).filePath(QStringLiteral("pipewire-0")),
        runtime.isEmpty() ? QString() : QDir(runtime).filePath(QStringLiteral("pulse/native")),
        top.filePath(QStringLiteral("run/pulse/native")),
        top.filePath(QStringLiteral("var/run/pulse/native")),
        // ALSA may be routed to a server or a network device by configuration.
        top.filePath(QStringLiteral("etc/asound.conf")),
        home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral(".asoundrc")),
    };
    for (const QString &sign : signs) {
        if (exists(sign))
            return QString();
    }
    if (hasAlsaPlaybackDevice(root) || hasJackServer(root))
        return QString();
    return QStringLiteral("null");
}

QString AudioOutputChoice::forThisProcess()
{
    // Initialised once, even when threads make the first call together. A device plugged in later
    // does not change the answer, and the log line appears at most once.
    static const QString choice = [] {
        const QString output = mpvAudioOutput(QProcessEnvironment::systemEnvironment());
        if (!output.isEmpty())
            qCInfo(AppLog::video) << "no sound device or sound server: the player's sound goes to its null output";
        return output;
    }();
    return choice;
}
