/*
 * Reads a file in guarded steps: open, check the descriptor's type and size, then loop until the
 * end or one byte past the limit. Only a complete read sets the status to ok and hands over the
 * data; an early return leaves the data empty.
 */
#include "Foundation/BoundedFileRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString BoundedFileRead::description() const
{
    switch (status) {
    case Status::ok:
        return {};
    case Status::tooLarge:
        return QStringLiteral("the file is too large");
    case Status::notRegularFile:
        return QStringLiteral("not a regular file");
    case Status::failed:
        break;
    }
    // A failure that carries no errno is worded as an I/O error.
    return QString::fromLocal8Bit(std::strerror(error ? error : EIO));
}

BoundedFileRead BoundedFileRead::read(const QString &path, qint64 limit)
{
    BoundedFileRead result;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    struct FdGuard {
        int fd;
        ~FdGuard() { ::close(fd); }
    } guard{fd};

    struct stat st {};
    // Asking the descriptor, not the path, checks the very file that will be read, even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = Status::notRegularFile;
        return result;
    }
    if (qint64(st.st_size) > limit) {
        result.status = Status::tooLarge;
        return result;
    }

    // The extra byte tells a full file from an oversized one: with a limit of 100, a total of 101
    // means too large. `limit` must be below the largest qint64.
    const qint64 cap = limit + 1;
    // The spare byte leaves room for the read that returns 0: an unchanged 10-byte file needs 11
    // bytes and no growth.
    qint64 capacity = std::min<qint64>(qint64(st.st_size) + 1, cap);
    QByteArray buffer(capacity, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == capacity) {
            if (capacity >= cap)
                break;
            // The file grew after it was measured.
            capacity = std::min<qint64>(capacity * 2, cap);
            buffer.resize(capacity);
        }
        const ssize_t n = ::read(fd, buffer.data() + total, size_t(capacity - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            return result;
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > limit) {
        result.status = Status::tooLarge;
        return result;
    }
    buffer.truncate(total);
    result.status = Status::ok;
    result.data = std::move(buffer);
    return result;
}
