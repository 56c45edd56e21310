#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The ffmpeg command that decodes the first pictures of a video and writes
// nothing: what its decoder says on the way (standard error, errors only)
// tells whether they decode clean. A lossless copy begins at a keyframe of
// its source, and a keyframe is only what the file's index or the picture's
// own header calls one; decoding is the one proof that a picture decodes
// from there. Pure.
namespace DecodeCheckCommand {

// The first `pictures` pictures of the first video stream of `path` (made
// absolute, so a file named like an option is read as a file), decoded from
// its first sample, or from `from` seconds into it: ffmpeg seeks to the
// keyframe the index lists at or before that time and decodes on from
// there, as a copy that begins there is decoded.
QStringList arguments(const QString &path, std::optional<double> from, qsizetype pictures);

} // namespace DecodeCheckCommand
