#pragma once

#include "Foundation/FileStamp.h"
#include "Models/Video/VideoFrameIndex.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The frame index a read of a whole file packet by packet found (a core's
// half minute for a few hours of Matroska or MPEG-TS), kept in the video's
// data folder as "<name>-frames.bin" so that the file is read so only once.
// It holds what it was read from: the file's state (FileStamp) and the
// streams it follows; an index is given back only for that same state and
// those streams, and a file that is damaged, cut short or of another version
// gives none. Blocking file work, for a worker thread.
namespace FrameIndexCache {

// What an index was read from: the file as it stood and how it was read.
struct Key {
    FileStamp stamp;
    int videoStream = -1;
    int audioStream = -1;
    bool seeksWithoutIndex = false;

    bool operator==(const Key &) const = default;
};

// "<data folder of the video>/<video name without its last extension>-frames.bin".
QString path(const QString &videoPath);

QByteArray encode(const Key &key, const VideoFrameIndex &index);
// The index `bytes` hold for `key`; none for bytes of another key, another
// version or that are not whole.
std::optional<VideoFrameIndex> decode(const QByteArray &bytes, const Key &key);

// The index kept for the video at `videoPath` as `key` says it stands; none
// when none is kept for it.
std::optional<VideoFrameIndex> read(const QString &videoPath, const Key &key);
// Keeps `index` for the video, replacing what was kept (atomically); false
// when the data folder cannot be written (a folder without write access).
bool write(const QString &videoPath, const Key &key, const VideoFrameIndex &index);

} // namespace FrameIndexCache
