#pragma once

#include <QString>

// The leftovers of an atomic save that was killed before it could rename its
// temporary over the file: "<file name>.XXXXXX" beside the file, the six
// characters letters chosen at random. They are removed the first time this
// process writes the file, and only those made before this process started:
// a younger one may belong to another writer that is still at work.
namespace StaleSaveTemporaries {

// Whether `entryName` has the form of a temporary of the file `fileName`.
// Six letters of one case only, or a capitalised word ("backup", "BACKUP",
// "Backup"), read as a name a person gave: rather leave a leftover than
// remove someone's copy.
bool isTemporaryName(const QString &entryName, const QString &fileName);

// Removes the stale temporaries of `filePath` (regular files only, never
// through a link), once per path in the life of the process.
void removeOnce(const QString &filePath);

} // namespace StaleSaveTemporaries
