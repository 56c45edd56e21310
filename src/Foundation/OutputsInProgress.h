#pragma once

#include <QString>

// The outputs this application is writing under a temporary name (an export,
// an audio extract, a proxy: OutputTemporary), recorded by their final paths
// in "outputs-in-progress.json" of its data folder for as long as each is
// written. A run stopped halfway without its clean-up (a crash, kill -9, a
// power cut) leaves its temporaries, and their outputs recorded; the next start
// removes those temporaries (removeLeftovers), also in folders a person chose.
//
// What is removed beside a recorded output is what StaleSaveTemporaries
// removes: files of the strict form of that output's temporaries that no
// writer holds, of this user, with no other name. An output that is not
// recorded, and anything a person made, whatever the record says, stay.
//
// One instance of the application writes the record at a time (a second start
// hands its files to the first); within the process any thread may.
namespace OutputsInProgress {

// The record's path, in AppDataFolder.
QString recordPath();

// `target` (an absolute path) is about to be written under a temporary name:
// recorded before the temporary exists, so that none is ever left unrecorded.
// A record that cannot be written is logged, and the output goes on.
void add(const QString &target);
// The writing of `target` ended: its temporary was renamed into place or removed.
void remove(const QString &target);

// What a start does: removes the leftovers beside every recorded output, and
// forgets the outputs none of whose temporaries a writer still holds (one
// whose folder is gone among them). Safe beside outputs being written meanwhile.
void removeLeftovers();

} // namespace OutputsInProgress
