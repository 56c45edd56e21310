#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whether an MP4/MOV holds the media data its index points at. A copy or a
// download that stopped short keeps an index written at the front and loses
// the pictures and sound behind it; a player shows such a file as a black
// picture of the index's length, or as a whole timeline of which only the
// start plays, and ffprobe reads the index without a word.
namespace MovMediaData {

struct Holding {
    qint64 fileSize = 0;
    qint64 firstSample = 0; // where the earliest sample of any track was to start
    qint64 dataEnd = 0;     // where the bytes of the sample that lies furthest end
    // Every track with samples starts at or past the file's end, or inside
    // the index itself (what is left when the data before an index at the
    // end was cut away): nothing of the pictures and sound is there.
    bool missing = false;
    // The video's sample tables claim more samples than any index may
    // (MovBoxes::claimsFit): the file is refused before they are read.
    bool claimsTooMany = false;

    // The file ends before the data its index points at.
    bool cutShort() const { return dataEnd > fileSize; }
};

// What the index of the file at `path` says of its data; none for a file
// that is no MP4/MOV whose index can be read (what ffprobe makes of it then
// stands), or whose tracks have no samples.
std::optional<Holding> read(const QString &path);
// The same from a "moov" box, whole with its header, found at `moovOffset`
// in a file of `fileSize` bytes.
std::optional<Holding> fromMovie(const QByteArray &moov, qint64 moovOffset, qint64 fileSize);

} // namespace MovMediaData
