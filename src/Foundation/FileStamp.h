#pragma once

#include <QString>
#include <QtGlobal>

// What tells one state of a file from another without reading it: the file
// (its device and inode, so a file renamed over it is another), its size and
// its modification and change times to the nanosecond. Two equal stamps of a
// path mean what was learnt of the file the first time still holds.
struct FileStamp {
    // Not a file that could be read (missing, or its attributes unreadable).
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileStamp &) const = default;

    // The stamp of the file at `path`, following links.
    static FileStamp of(const QString &path);
};
