#pragma once

#include <QStringList>

class OutputTemporary;

// An ffmpeg run that writes an output into its OutputTemporary. The temporary
// is emptied first and ffmpeg opens it without truncating it ("-truncate 0",
// an option of its file protocol, just before the output): a file opened with
// truncation is, on ext4 (its replace-by-truncate rule) and file systems like
// it, pushed towards the disk when it is closed, behind all that was written
// before it, and every output's ffmpeg waited for that at its end.
namespace FFmpegIntoTemporary {

// `arguments` of a run whose last argument, its output, is the temporary's
// path. They come back unchanged when they do not end so or when the
// temporary cannot be emptied (ffmpeg then truncates it itself).
QStringList arguments(OutputTemporary &temporary, QStringList arguments);

} // namespace FFmpegIntoTemporary
