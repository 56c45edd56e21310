#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/mount.h>

// A small tmpfs, filled by `fill` while it can be written and then mounted
// again read-only, for the life of the object: a disk the user can read but
// nobody can write. Not read-only where this process may not mount (tests
// skip then).
class ReadOnlyDisk
{
public:
    explicit ReadOnlyDisk(const std::function<void(const QString &root)> &fill = {})
    {
        const QByteArray where = QFile::encodeName(m_dir.path());
        m_mounted = ::mount("tmpfs", where.constData(), "tmpfs", 0, "size=1m") == 0;
        if (!m_mounted)
            return;
        if (fill)
            fill(m_dir.path());
        m_readOnly = ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    }
    ~ReadOnlyDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    ReadOnlyDisk(const ReadOnlyDisk &) = delete;
    ReadOnlyDisk &operator=(const ReadOnlyDisk &) = delete;

    bool readOnly() const { return m_readOnly; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_readOnly = false;
};
