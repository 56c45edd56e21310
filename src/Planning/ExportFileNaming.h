#pragma once

#include <QString>

#include <optional>

// Output file names are made of user text (the segment prefix, segment and
// audio names) and of the video's own name. These helpers make that text safe
// as part of one file name, so that an output never lands outside the folder
// planned for it: path separators and control characters become "_", and a
// whole component of "." or ".." becomes "_" or "__". The stored names are
// never changed; only the file-system name is.
namespace ExportFileNaming {

// "/", "\" and control characters replaced by "_"; everything else kept.
QString safeFileNamePart(const QString &text);

// safeFileNamePart, and a result of "." or ".." with its dots replaced by "_".
QString safePathComponent(const QString &text);

// "<prefix>_<time>[-<outputNumber>][-<customName>]<extension>", each user part
// made safe; the custom name only when present and not empty. `extension`
// includes its dot (".mp4").
QString videoFileName(const QString &namePrefix, const QString &timeOfDay, std::optional<qint64> outputNumber,
                      const std::optional<QString> &customName, const QString &extension);

// "<prefix>_<time><fileIndexSuffix>[-<audioName>]<extension>".
QString audioFileName(const QString &namePrefix, const QString &timeOfDay, const QString &fileIndexSuffix,
                      const std::optional<QString> &audioName, const QString &extension);

// `directory` joined with a file name made safe as one path component.
QString outputPath(const QString &directory, const QString &fileName);

} // namespace ExportFileNaming
