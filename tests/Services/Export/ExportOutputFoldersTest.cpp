#include "Services/Export/ExportOutputFolders.h"

#include "Foundation/SystemErrorText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/mount.h>

namespace {

// A small tmpfs holding one folder, then mounted again read-only, for the
// test's life; not mounted where this process may not mount (the test skips).
class ReadOnlyDisk
{
public:
    ReadOnlyDisk()
    {
        const QByteArray where = QFile::encodeName(m_dir.path());
        m_mounted = ::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") == 0;
        if (!m_mounted)
            return;
        QDir(m_dir.path()).mkdir(QStringLiteral("outputs"));
        m_readOnly = ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    }
    ~ReadOnlyDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool readOnly() const { return m_readOnly; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_readOnly = false;
};

} // namespace

// Exporting onto a disk mounted read-only says so: the user's permissions are
// not what stands in the way, and "Permission denied" would send them to change
// them in vain.
TEST(ExportOutputFolders, AReadOnlyFileSystemIsNamedAsSuch)
{
    ReadOnlyDisk disk;
    if (!disk.readOnly())
        GTEST_SKIP() << "no read-only tmpfs can be mounted here";
    const QString existing = disk.filePath(QStringLiteral("outputs"));
    const QString toMake = disk.filePath(QStringLiteral("outputs/Group A"));
    const QString readOnly = SystemErrorText::of(EROFS);
    for (const QString &directory : {existing, toMake}) {
        SCOPED_TRACE(directory.toStdString());
        ExportOutputFolders folders({directory});
        const std::optional<KadrelError> refusal = folders.prepare(directory);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->errorCase(), KadrelError::Case::fileIOFailed);
        EXPECT_TRUE(refusal->detail().contains(readOnly)) << refusal->detail().toStdString();
        EXPECT_FALSE(refusal->detail().contains(SystemErrorText::of(EACCES))) << refusal->detail().toStdString();
    }
    const std::optional<KadrelError> unwritable = ExportOutputFolders::unwritable(existing);
    ASSERT_TRUE(unwritable);
    EXPECT_EQ(unwritable->detail(), existing + QStringLiteral(": ") + readOnly);
}
