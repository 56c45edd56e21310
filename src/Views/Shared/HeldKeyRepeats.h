#pragma once

class QKeyEvent;

// Tells the first press of a key from the repeats of the key held down, for
// the windows whose Return presses a button that moves on (Next, Start, the
// confirmation of a paid run): a held Return must press once, not walk on
// through every step that follows.
//
// Qt flags most repeats (isAutoRepeat), but not all: X11 repeats a held key as
// a release and a press of one server time, and when the press has not yet
// arrived as the release is read, the pair comes through unflagged. So a press
// also counts as a repeat when its time is that of the last release of the
// same key, wherever in the application that release went (the focus may have
// moved to a new sheet between the two). Events made by the program carry no
// time (0) and are judged by their flag alone.
namespace HeldKeyRepeats {

// Starts watching key releases application-wide; idempotent. Call it before
// the first press matters (a sheet's constructor).
void watch();

// Whether `press` (a KeyPress) is a new press of its key, not a repeat.
bool isFreshPress(const QKeyEvent &press);

} // namespace HeldKeyRepeats
