#pragma once

#include <QString>

// The leftovers of atomic saves that were killed before they could put their
// temporary in place of the file (SaveTemporary: a hidden name of a form only
// that writer makes). Removed the first time this process writes the file in
// a folder that is the application's own (a video's data folder, the settings
// folder). Never in a folder a person chose: there only the exact temporaries
// the application recorded are removed (OutputsInProgress, at the next start).
// A temporary another writer still holds, and anything that is not a regular
// file of this user with one name, stays.
// Temporaries of the form older versions used ("<file>.XXXXXX") are not told
// apart from a person's copies and stay as well.
namespace StaleSaveTemporaries {

// Removes the leftovers of saves of `filePath` beside it, once per path in the
// life of the process.
void removeOnce(const QString &filePath);

// Removes the leftovers of saves of `filePath` beside it now. Returns how many
// temporaries of its saves a writer still holds there.
int remove(const QString &filePath);

} // namespace StaleSaveTemporaries
