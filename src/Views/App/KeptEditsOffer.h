#pragma once

#include "Stores/KeptEdits.h"

#include <QString>

class QWidget;

// At a start, before any store reads its files: offers back, one file at a
// time, the edits a quit on a termination signal kept (KeptEdits). Restore
// writes them to their file (a file saved again since is set aside beside
// itself, and the question says so first); discard forgets them; ask next time
// leaves them kept.
namespace KeptEditsOffer {

// The question's text for `entry`: when they were kept, what and where, why
// they could not be saved, and whether the file was saved again since.
QString messageFor(const KeptEdits::Entry &entry);
// Asks about every kept entry, blocking; nothing when none is kept.
void offerAll(QWidget *parent = nullptr);

} // namespace KeptEditsOffer
