#pragma once

#include "Models/Video/VideoFrameIndex.h"
#include "Models/Video/VideoInfo.h"
#include "Services/Video/MovVideoTrack.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Reads where a video's frames are shown (VideoFrameIndex). An MP4/MOV says
// so in its index: the video track's sample tables and edit list, read in
// moments. Any other file is read packet by packet by ffprobe, which also
// finds where its timestamps jump back.
namespace FrameIndexReader {

// From the index of the MP4/MOV at `path` whose first timestamp (the
// timeline's 0, on ffmpeg's clock) is `firstTimestamp`: its frames, and its
// video track, which says where decoding can start. None for a file that is
// no MP4/MOV, has not exactly one video track, tables that cannot be read, or
// no frame shown.
struct MovieFrames {
    VideoFrameIndex index;
    MovVideoTrack track;
};
std::optional<MovieFrames> fromMovieFile(const QString &path, double firstTimestamp);

// ffprobe's arguments for the packets of `path`, every stream, in file order,
// each picture with the time it is shown, also one the file gives none.
QStringList scanArguments(const QString &path);
// ffprobe's arguments for the file's first timestamp (the timeline's 0 on
// ffmpeg's clock), and where its output says it stands (0 when it says
// none, as the scan takes it).
QStringList firstTimestampArguments(const QString &path);
double firstTimestamp(const QByteArray &output);
// The scan's arguments for the part of the file from `from` to `to`
// (timeline seconds) of a file whose first timestamp is `firstTimestamp`:
// ffprobe seeks to `from` (reads from the file's start when it is 0 or
// before) and lists packets until one reaches `to`.
QStringList partScanArguments(const QString &path, double from, double to, double firstTimestamp);
// ffmpeg shows no picture of a file before the first one that decodes: a
// file may begin with pictures that lean on one it lacks (a recording or a
// download that begins past its first keyframe), which the scan lists all the
// same. How many of the video stream's packets the scan lists up to its first
// keyframe, and as many again as a decoder holds back (the pictures shown
// before the ones decoded ahead of them): enough to decode for the first
// picture ffmpeg shows. 0 when the scan lists none.
qsizetype packetsToFirstPicture(const QByteArray &scan, int videoStream);
// ffprobe's arguments for the first `packets` packets of the stream
// `videoStream` of `path` decoded: where each picture ffmpeg shows of them
// stands on its clock.
QStringList firstPicturesArguments(const QString &path, int videoStream, qsizetype packets);
// Where the first picture of that output is shown (ffmpeg's clock, as the
// scan's times); none when it shows none.
std::optional<double> firstPictureTime(const QByteArray &output);

// The index of the scan's output: the packets of the stream `videoStream`,
// their times less the file's first timestamp (from the same output); where
// they or those of `audioStream` (-1: none) jump back, the frames after it
// are left out and the jump is named. A file that `seeksWithoutIndex` gets
// the pre-roll its seeks need: half a second more than the longest stretch
// between its keyframes. The pictures shown before `firstShown` (ffmpeg's
// clock: firstPictureTime) are left out, as ffmpeg never shows them. None
// when the output holds no packet of the video stream.
std::optional<VideoFrameIndex> fromScan(const QByteArray &output, int videoStream, int audioStream,
                                        bool seeksWithoutIndex = false,
                                        std::optional<double> firstShown = std::nullopt);

// Whether an index of a part of a file read from `from` (timeline seconds;
// 0: the file's start) serves a segment from `start` to `end` of a timeline
// that ends at `timelineEnd`. A part read from the file's start is read as
// the whole file is, up to where it stops. A seek to a time lands near it,
// and a copy or an encode begins on a keyframe before the segment, a little
// before that one: the part must hold two keyframes at or before the start
// and reach the end (or the timeline's). A seek that lands far from where
// it was sent (a clock that jumps back and lists the time twice) serves no
// segment.
bool partServes(const VideoFrameIndex &part, double from, double start, double end, double timelineEnd);

// The indexes of parts of one file, in the file's order, as one index: the
// frames and keyframes of them all; a part whose clock jumps back ends it
// there, as a read of the whole file would (what comes after is not on the
// timeline). None when no part holds a frame.
std::optional<VideoFrameIndex> joined(const QList<VideoFrameIndex> &parts);

// The streams a scan of the file `info` describes reads: its first video
// stream that plays (no cover art) and its first audio stream (-1: none).
int scannedVideoStream(const VideoInfo &info);
int scannedAudioStream(const VideoInfo &info);

} // namespace FrameIndexReader
