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

// A folder that turns read-only in place, files open for writing in it or not
// (a disk remounted read-only under a run): a read-only bind mount of the
// folder over itself, for the life of the object. Not read-only where this
// process may not mount (tests skip then).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder) : m_where(QFile::encodeName(folder))
    {
        m_mounted = ::mount(m_where.constData(), m_where.constData(), nullptr, MS_BIND, nullptr) == 0;
        m_readOnly = m_mounted
                     && ::mount(nullptr, m_where.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder() { writableAgain(); }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool readOnly() const { return m_readOnly; }
    // The folder can be written again (the disk mounted writable).
    void writableAgain()
    {
        if (m_mounted)
            ::umount2(m_where.constData(), MNT_DETACH);
        m_mounted = false;
        m_readOnly = false;
    }

private:
    QByteArray m_where;
    bool m_mounted = false;
    bool m_readOnly = false;
};
