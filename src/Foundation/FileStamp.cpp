/*
 * Fills a stamp from one stat call; an empty path or a failed call gives the default stamp, so two
 * missing files compare equal.
 */
#include "Foundation/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

FileStamp FileStamp::of(const QString &path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    constexpr qint64 nanoseconds = 1000000000;
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    stamp.size = qint64(status.st_size);
    // Widened before multiplying; nanoseconds since 1970 fit 64 bits until 2262.
    stamp.modifiedNs = qint64(status.st_mtim.tv_sec) * nanoseconds + status.st_mtim.tv_nsec;
    stamp.changedNs = qint64(status.st_ctim.tv_sec) * nanoseconds + status.st_ctim.tv_nsec;
    return stamp;
}
