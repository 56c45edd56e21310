#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole file that comes from outside without ever blocking or reading
// without end: the file is opened without blocking and must be a regular file
// no larger than a limit, so a FIFO, a device or an endless file named like
// the expected one neither hangs the reader (and with it whoever waits for it)
// nor fills the memory.
struct BoundedFileRead {
    enum class Status { ok, tooLarge, notRegularFile, failed };

    Status status = Status::failed;
    QByteArray data; // the whole file when ok
    int error = 0;   // errno when failed

    bool ok() const { return status == Status::ok; }
    // Why the read failed, for a log line or an error message ("" when ok).
    QString description() const;

    // Reads at most `limit` + 1 bytes of `path`, following symbolic links.
    static BoundedFileRead read(const QString &path, qint64 limit);
};
