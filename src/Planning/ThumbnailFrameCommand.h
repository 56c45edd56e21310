#pragma once

#include <QString>
#include <QStringList>

// The ffmpeg command that makes one small picture of a video for the
// timeline's hover preview: the frame shown at a time, fitted into a square
// box without enlarging (ffmpeg applies the file's rotation first), written to
// standard output as one PPM picture (rgb24). Pure.
namespace ThumbnailFrameCommand {

// The frame at `seconds` of `path` (made absolute, so a file named like an
// option is read as a file), at most `maxSide` pixels on its longer side.
QStringList arguments(const QString &path, double seconds, int maxSide);

} // namespace ThumbnailFrameCommand
