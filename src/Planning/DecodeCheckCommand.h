#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The ffprobe command that decodes the first pictures of a video and keeps
// only their times: what its decoder says on the way (standard error, errors
// only) tells whether they decode clean. A lossless copy begins at a
// keyframe of its source, and a keyframe is only what the file's index or the
// picture's own header calls one; decoding is the one proof that a picture
// decodes from there. ffprobe, not ffmpeg: it reads the file as a player
// does (its edit list honoured) and writes nothing. Pure.
namespace DecodeCheckCommand {

// The first `packets` packets of the first video stream of `path` (made
// absolute, so a file named like an option is read as a file) decoded from
// its first sample, or from `from` seconds into it: ffprobe seeks to the
// keyframe the index lists at or before that time and decodes on from
// there, as a copy that begins there is decoded.
QStringList arguments(const QString &path, std::optional<double> from, qsizetype packets);

// The sound of `path` (its first audio stream, read from `input`, an
// ffmpeg input naming it, when given) decoded whole, or from `from` to `to`
// seconds: the number of samples of every decoded frame and the stream's
// sample rate, which soundLength reads.
QStringList soundArguments(const QString &path, std::optional<std::pair<double, double>> range = std::nullopt,
                           const QString &input = QString());
// The seconds of sound such a run decoded (its standard output); 0 for none.
double soundLength(const QByteArray &standardOutput);

// Whether ffprobe's standard error of such a run names errors of the
// decoder (not the notes of the demuxer's parser, which reads the headers
// of packets it has not decoded yet).
bool reportsDecodeErrors(const QByteArray &standardError);

} // namespace DecodeCheckCommand
