#pragma once

#include "Models/Video/VideoFrameIndex.h"
#include "Models/Video/VideoInfo.h"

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
// timeline's 0, on ffmpeg's clock) is `firstTimestamp` (MovVideoTrack); none
// for a file that is no MP4/MOV, has not exactly one video track, or tables
// that cannot be read.
std::optional<VideoFrameIndex> fromMovieFile(const QString &path, double firstTimestamp);

// ffprobe's arguments for the packets of `path`, every stream, in file order,
// each picture with the time it is shown, also one the file gives none.
QStringList scanArguments(const QString &path);
// The index of the scan's output: the packets of the stream `videoStream`,
// their times less the file's first timestamp (from the same output); where
// they or those of `audioStream` (-1: none) jump back, the frames after it
// are left out and the jump is named. A file that `seeksWithoutIndex` gets
// the pre-roll its seeks need: half a second more than the longest stretch
// between its keyframes. None when the output holds no packet of the video
// stream.
std::optional<VideoFrameIndex> fromScan(const QByteArray &output, int videoStream, int audioStream,
                                        bool seeksWithoutIndex = false);

// The streams a scan of the file `info` describes reads: its first video
// stream that plays (no cover art) and its first audio stream (-1: none).
int scannedVideoStream(const VideoInfo &info);
int scannedAudioStream(const VideoInfo &info);

} // namespace FrameIndexReader
