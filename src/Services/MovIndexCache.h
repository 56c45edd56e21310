#pragma once

#include "Services/MovBoxes.h"
#include "Services/MovSampleTable.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

// The index ("moov") of the MP4/MOV files opened lately, read once for each
// state of a file and shared by every reader of it on the way to showing it:
// the player's span of shown frames and its seeks (MpvPreloadHook), the check
// that the file holds its data (MovMediaData) and the frame list
// (FrameIndexReader). Opening a file asks for its index three times within
// a second, from mpv's thread and the pool's; the index of an hour's
// recording is megabytes, and its video track's samples a hundred thousand.
// Read and walked once, they are handed to each as the same value.
//
// An index is given back only while the file stands as it was read
// (FileStamp: the same file, size and times to the nanosecond); a file
// written again, in place or renamed over, is read again. A file times its
// changes only as finely as its file system does (a tick of the kernel's
// clock, two seconds on FAT), so a change in the same tick as the one before
// it leaves its times as they were: an index read while the file's last
// change is that recent is handed out but not kept. The files an export
// writes are read fresh by their own readers, never through here: it
// rewrites them in place within milliseconds, their size unchanged.
//
// Thread-safe: a second reader of a file whose index is being read waits for
// that read. Kept are the last few files' indexes, together at most a small
// multiple of the largest index read (MovBoxes::indexLimit).
namespace MovIndexCache {

struct Index {
    MovBoxes::MovieFile file;
    // Its one video track walked (MovSampleTable::soleVideo).
    std::optional<MovSampleTable::VideoTrack> video;
};

// The index of the file at `path` as it stands now; null when the file has
// none that can be read (MovBoxes::readMovieFile).
std::shared_ptr<const Index> read(const QString &path);

// How long after a file's last change its times are sure to tell a later
// change from it, on every file system a video is opened from.
constexpr qint64 settleNs = qint64(2) * 1000 * 1000 * 1000;
// How many files' indexes are kept at most, and how many bytes together
// (an index, and its video track's samples spread out in memory).
constexpr int keptFiles = 3;
constexpr qint64 keptBytes = 2 * MovBoxes::indexLimit;

// The clock a file's last change is judged against: nanoseconds since the
// epoch, the file system's clock. Empty: the system's real time.
void setClock(std::function<qint64()> clock);

} // namespace MovIndexCache
