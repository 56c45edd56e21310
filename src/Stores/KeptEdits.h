#pragma once

#include "Foundation/FileStamp.h"
#include "Stores/UnsavedEdits.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Edits that a quit on a termination signal (a logout, a service manager
// stopping the application) could not write where they belong (a full disk):
// kept whole in "kept-edits.json" of the application's folder, with the state
// of the file they were to replace, so that the next start finds them and
// offers them back. Nothing is written over a file on their word without the
// user's answer, and a file saved again since they were kept is set aside
// beside itself before it is replaced, never lost.
//
// Interface thread only (the quit, the start).
namespace KeptEdits {

// The record's path, in AppDataFolder.
QString recordPath();

struct Entry {
    UnsavedEdits::Kind kind = UnsavedEdits::Kind::project;
    QString path;   // the file the edits belong to
    QString reason; // why it could not be written
    QDateTime keptAt;
    FileStamp base;   // the file at `path` when the edits were kept
    QByteArray bytes; // the whole file the edits make

    // The file at `path` changed after the edits were kept (saved again since).
    bool isOvertaken() const;
};

// Adds `contents` to the record, each replacing an older entry for its file:
// true once the record holding them is on disk.
bool keep(const QList<UnsavedEdits::Content> &contents);
// The kept edits, oldest first; none when there is no record or it cannot be read.
QList<Entry> entries();
// Writes the kept edits of `entry` to their file and forgets them. A file
// changed since they were kept is first renamed beside itself
// ("<name>.replaced-<UTC time>"). The reason when it could not be done (the
// edits stay kept).
std::optional<QString> restore(const Entry &entry);
// Forgets the kept edits of `entry`'s file.
void forget(const Entry &entry);

} // namespace KeptEdits
