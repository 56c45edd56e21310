#pragma once

#include "Services/MovSampleTable.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Which of its video frames an MP4/MOV shows, read from the video track's
// edit list and sample tables.
//
// A cut by stream copy (ours, ffmpeg's "-ss … -c copy", a phone's or
// QuickTime's trim) keeps the frames before the cut that decoding needs, and
// with B-frames a few past its end, and hides them with the edit list. ffmpeg
// never shows them; a player that ignores the demuxer's discard flag (mpv)
// shows them unless it is told where the shown frames begin and end.
//
// Times are on the movie's clock, the one ffmpeg gives the frames of such a
// file and mpv counts them by: the first edit that shows anything starts at
// the length of the empty edits before it.
namespace MovShownFrames {

struct Span {
    // The first instant shown, and the end of the shown frames: a frame shown
    // at or after `end` is hidden, as is one before `start`.
    double start = 0;
    double end = 0;
    // The file holds frames before `start`, or at or after `end`, that the
    // edit list hides.
    bool hidesBefore = false;
    bool hidesAfter = false;
    // The first keyframe shown: a seek to the keyframe before a time earlier
    // than this lands on a hidden one. Infinity when none was found.
    double firstShownKeyframe = 0;

    friend bool operator==(const Span &, const Span &) = default;
};

// The span of the file's one video track; none for a file that is no MP4/MOV,
// has no such track or edit list, an edit list of a kind other than empty
// edits followed by one edit at normal speed (nothing a cut writes), or one
// that shows no frame. The edit list is read by the rule the frame list
// keeps too (MovSampleTable::presentation).
// Read as the file stands now (MovIndexCache).
std::optional<Span> read(const QString &path);
// The same from a "moov" box, whole with its header, of a file of `fileSize`
// bytes. The walk through the samples goes no further than the samples the
// file holds, whatever its other tables claim.
std::optional<Span> fromMovie(const QByteArray &moov, qint64 fileSize);
// The same from its video track already walked.
std::optional<Span> fromTrack(const MovSampleTable::VideoTrack &video);

} // namespace MovShownFrames
