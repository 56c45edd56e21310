#pragma once

// How a segment's settings are executed: built from their fields, replayed from
// a stored snapshot, or not at all (and why).
enum class ExportExecutionMode {
    legacySettings,   // written before parameter version 2; not executed
    snapshotMissing,  // must replay a snapshot, but none is stored
    snapshotUnusable, // the stored snapshot offers no usable list for this source
    sourceChanged,    // the source no longer matches the snapshot's signature
    structured,       // build the command from the settings
    snapshot,         // replay a stored snapshot path
};
