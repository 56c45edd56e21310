#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The ffmpeg command of an audio export: the source's sound stream copied as
// it is into a file of its own, for a range of the source. Pure; numbers are
// written with "." whatever the locale, and every path is one argument of its
// own.
namespace AudioExtractCommand {

// The sound stream copied unchanged into `outputPath`; "-ss" only for a start
// above 0, "-t" only when the end lies after the start. With
// `readableBytes` only the source's first bytes are read (a file whose
// clock jumps back there).
QStringList arguments(const QString &sourcePath, double startTime, double endTime, const QString &outputPath,
                      std::optional<qint64> readableBytes = std::nullopt);

// What the progress records of an audio export name as its arguments.
QStringList progressParams();

} // namespace AudioExtractCommand
