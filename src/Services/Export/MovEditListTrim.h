#pragma once

#include <QByteArray>
#include <QString>

class WrittenOutput;

// Cuts the presentation of an MP4/MOV file to a window by its edit lists.
//
// A stream copy that ends on a frame that is no keyframe must keep the packets
// its last frames refer to, and with B-frames some of those are shown after the
// end (ffmpeg stops a copy by decoding time). The mov muxer's edit list shows
// every frame it was given, so the file would end with a picture of the next
// segment. Shortening the last edit of each video track to the segment's
// length keeps those packets for decoding and hides them: a player that honours
// edit lists (as ffmpeg, mpv and the common players do) shows exactly the
// segment, and segments played back to back neither repeat nor skip a frame.
//
// The same cut can also start later than the file: a source whose seeks do
// not land on keyframes (MPEG-TS has no index) is copied from well before the
// start, so that the keyframe the first frames need is in the file, and the
// edit lists of every track then start at the segment's start.
//
// Only edit lists and durations change, in place (a list only loses entries),
// so the file keeps its size and layout (a "faststart" index stays in front).
// Times are in the movie's time scale (ffmpeg writes 1000): the window ends on
// the last tick at or before its end, so a frame that starts at the end, or a
// tick before it, is hidden; frames last far longer than a tick.
namespace MovEditListTrim {

enum class Outcome {
    trimmed,      // cut to the window
    startsLate,   // cut, but the video shows nothing at the window's start (the copy began after it)
    alreadyFits,  // no skip, and every track that can be cut ends at or before the window's end
    notTrimmable  // not an MP4/MOV with plain edit lists on its tracks (fragmented, no "elst", damaged)
};

// Cuts the "moov" box `moov` (whole, with its header) in place to show
// [skip, skip + length) seconds of what it showed, on every track: the sound,
// the subtitles and a timecode end with the picture too (ffmpeg's "-t" stops
// a sound after the packet that crosses the end, and lets a subtitle cue or
// a timecode run on to its own end). A track other than the video whose edit
// list cannot be cut keeps its end, unless there is a skip, which every track
// must take.
Outcome trimMovie(QByteArray &moov, double skipSeconds, double lengthSeconds);

// Has a player decode the video of a file from its first sample. A player
// begins at the last keyframe before the first frame shown; a copy that
// begins at an earlier picture because the keyframes between do not decode
// on their own (recovery points of an intra refresh) must not be begun at
// those. They are no longer listed as keyframes; the list only shrinks, in
// its own box. False when the video's tables cannot be read.
// `which`: the keyframes the edit list hides, or with them one on the first
// frame shown, which decoding found to be no start (the copy began before it
// because decoding from it broke).
enum class Keyframes { hidden, throughFirstShown };
bool decodeFromFirstSample(QByteArray &moov, qint64 fileSize, Keyframes which = Keyframes::hidden);
// The same for the file at `path`, in place.
bool decodeFileFromFirstSample(const QString &path, QString *error = nullptr, Keyframes which = Keyframes::hidden);
// The same for an output read once after its run, its index written back
// through the file it holds open.
bool decodeOutputFromFirstSample(WrittenOutput &output, QString *error = nullptr,
                                 Keyframes which = Keyframes::hidden);

// The same for the file at `path`: reads its "moov", cuts it and writes it
// back in place. `error` gets the reason when the file cannot be read or
// written (the outcome is then notTrimmable).
Outcome trimFile(const QString &path, double skipSeconds, double lengthSeconds, QString *error = nullptr);
// The same for an output read once after its run, its index written back
// through the file it holds open.
Outcome trimOutput(WrittenOutput &output, double skipSeconds, double lengthSeconds, QString *error = nullptr);

} // namespace MovEditListTrim
