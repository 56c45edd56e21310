#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whether an MP4/MOV holds the media data its index points at. A copy or a
// download that stopped short keeps an index written at the front and loses
// the pictures and sound behind it; a player shows such a file as a black
// picture of the index's length, and ffprobe reads the index without a word.
namespace MovMediaData {

struct Missing {
    qint64 fileSize = 0;
    qint64 firstSample = 0; // where the earliest sample of any track was to start
};

// Missing when every track with samples starts at or past the file's end, or
// inside the index itself (what is left when the data before an index at the
// end was cut away); none when the data is there, or for a file that is no
// MP4/MOV whose index can be read (what ffprobe makes of it then stands).
std::optional<Missing> missing(const QString &path);
// The same from a "moov" box, whole with its header, found at `moovOffset`
// in a file of `fileSize` bytes.
std::optional<Missing> fromMovie(const QByteArray &moov, qint64 moovOffset, qint64 fileSize);

} // namespace MovMediaData
