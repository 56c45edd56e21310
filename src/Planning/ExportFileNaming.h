#pragma once

#include "Models/Export/ExportFormat.h"

#include <QString>

#include <optional>

// Output file names are made of user text (the segment prefix, segment and
// audio names) and of the video's own name. These helpers make that text safe
// as part of one file name, so that an output never lands outside the folder
// planned for it and every file system it may go to takes it: path separators
// and control characters become "_", and so do the characters FAT, exFAT and
// SMB shares refuse (: * ? " < > |); a whole component of "." or ".." becomes
// "_" or "__"; and a name longer than a file system allows is shortened. The
// stored names are never changed; only the file-system name is.
namespace ExportFileNaming {

// The longest file name, in bytes of its UTF-8 form, that the file systems
// outputs go to allow (ext4, XFS, Btrfs; FAT and exFAT count 255 UTF-16
// units, which the bytes never undercount).
inline constexpr qsizetype maxFileNameBytes = 255;

// The characters no output's file or folder name may hold: the path
// separators "/" and "\", and : * ? " < > |, which FAT, exFAT and SMB shares
// refuse. Control characters are refused besides, by the callers.
bool refusedInFileNames(char32_t c);

// "/", "\", control characters and : * ? " < > | replaced by "_"; everything else kept.
QString safeFileNamePart(const QString &text);

// safeFileNamePart, and a result of "." or ".." with its dots replaced by "_".
QString safePathComponent(const QString &text);

// A planned file name, and whether the user's text in it had to be shortened
// to keep it within maxFileNameBytes.
struct FileName {
    QString name;
    bool shortened = false;
};

// "<prefix>_<time>[-<outputNumber>][-<customName>]<extension>", each user part
// made safe; the custom name only when present and not empty. `extension`
// includes its dot (".mp4"). A name over maxFileNameBytes loses the end of the
// custom name first, then the end of the prefix, whole characters at a time;
// the time, the number and the extension are always kept.
FileName plannedVideoFileName(const QString &namePrefix, const QString &timeOfDay, std::optional<qint64> outputNumber,
                              const std::optional<QString> &customName, const QString &extension);

// "<prefix>_<time><fileIndexSuffix>[-<audioName>]<extension>", shortened the
// same way.
FileName plannedAudioFileName(const QString &namePrefix, const QString &timeOfDay, const QString &fileIndexSuffix,
                              const std::optional<QString> &audioName, const QString &extension);

// ".mov" for a MOV output, ".mp4" for every other.
QString containerExtension(ExportFormat container);

// `directory` joined with a file name made safe as one path component.
QString outputPath(const QString &directory, const QString &fileName);

} // namespace ExportFileNaming
