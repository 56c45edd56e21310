#pragma once

// libmpv is opened at run time instead of being linked: with its few hundred
// dependent libraries it takes the dynamic loader longer to map and relocate
// than all of Qt, and linked it would hold up the start of main() for that
// long. The application starts opening it on a thread of its own once it
// knows it is the only instance (loadInBackground); elsewhere it is opened
// when the first player is made.
//
// The mpv_* functions this program calls are defined in MpvLibrary.cpp; each
// forwards to the loaded library, waiting for it on first use. When libmpv
// cannot be opened, mpv_create() returns null and the rest report
// MPV_ERROR_UNINITIALIZED, as for a player that failed to start.
namespace MpvLibrary {

// Opens libmpv now (once per process) unless it is already open; true when it
// is usable. Concurrent callers wait for the one that opens it.
bool ensureLoaded();

// Starts opening libmpv on a thread of its own and returns at once; the first
// mpv_* call waits for it to finish. Mapping and relocating the library then
// goes on while the caller builds what needs no player.
void loadInBackground();

} // namespace MpvLibrary
