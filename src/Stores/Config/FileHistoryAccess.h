#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// What the project store needs of the configuration store: the recent-file
// history, newest first.
class FileHistoryAccess
{
public:
    struct Entry {
        QString filePath; // identity
        QString fileName;
        QDateTime timestamp;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    virtual ~FileHistoryAccess() = default;

    virtual QList<Entry> fileHistory() const = 0;
    // Puts the file first (dropping older entries of the same path), stamped
    // now, keeps at most 20 entries and writes the configuration at once.
    virtual void addFileHistory(const QString &filePath, const QString &fileName) = 0;
    // An index outside the list changes nothing.
    virtual void removeFromHistory(int index) = 0;
    virtual void clearFileHistory() = 0;
};
