#pragma once

#include <QString>

#include <sys/types.h>

// The temporaries this application is writing outputs under (an export, an
// audio extract, a proxy: OutputTemporary), recorded in
// "outputs-in-progress.json" of its data folder for as long as each exists:
// the exact path of each temporary it made, the file it made there (device and
// inode), and the output it stands for. A run stopped halfway without its
// clean-up (a crash, kill -9, a power cut) leaves its temporaries recorded;
// the next start removes them (removeLeftovers), also in folders a person chose.
//
// Only what the record names is removed, and only while it is still the file
// that was made there: a regular file of this user with no other name, of the
// recorded device and inode, that no writer holds. Anything else beside an
// output stays, whatever its name: a person's ".holiday.mp4.kadrel-save-MyCopy01.mp4"
// is never taken for a leftover.
//
// A record of an older version lists only the outputs' paths: it cannot tell
// which files beside them were made by the application, so its entries are
// forgotten and nothing is removed on their word (the log names them).
//
// One instance of the application writes the record at a time (a second start
// hands its files to the first); within the process any thread may.
namespace OutputsInProgress {

// The record's path, in AppDataFolder.
QString recordPath();

// What the record keeps of one temporary.
struct Entry {
    QString output;    // the output's absolute path, links followed
    QString temporary; // the temporary's absolute path
    dev_t device = 0;  // the file made at `temporary`
    ino_t inode = 0;
};

// The temporary of `entry` was just made (and is held by its writer). A
// record that cannot be written is logged, and the output goes on.
void add(const Entry &entry);
// The writer of the temporary at `temporary` is done with it: renamed into
// place or removed. Its entry is forgotten only once the file made there is
// gone; one that could not be removed (its disk turned read-only) stays
// recorded, for the next start.
void remove(const QString &temporary);

// What a start does: removes every recorded temporary that is still the file
// the application made and that no writer holds, and forgets every entry but
// those a writer still holds and those whose file cannot be removed yet (a
// read-only disk). Safe beside outputs being written meanwhile.
void removeLeftovers();

} // namespace OutputsInProgress
