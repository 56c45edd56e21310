#pragma once

// Resident memory of this benchmark process (and of a player it runs beside it), from /proc (Linux).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace ProcessMemory {

// One figure of a process's status file in KiB ("VmRSS", "VmHWM", ...); -1 when it cannot be read.
inline qint64 statusFileKiB(const QString &path, const char *key)
{
    QFile status(path);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// One figure of this process's status in KiB.
inline qint64 statusKiB(const char *key) { return statusFileKiB(QStringLiteral("/proc/self/status"), key); }

// One figure of another process's status in KiB (a player compared with this one).
inline qint64 processStatusKiB(qint64 pid, const char *key)
{
    return statusFileKiB(QStringLiteral("/proc/%1/status").arg(pid), key);
}

// The resident set now, and its peak so far (since the start or the last reset).
inline qint64 currentRssKiB() { return statusKiB("VmRSS"); }
inline qint64 peakRssKiB() { return statusKiB("VmHWM"); }

// Starts the peak afresh at the current resident set, so one step's own peak can be read.
inline void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace ProcessMemory
