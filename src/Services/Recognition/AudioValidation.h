#pragma once

#include <QSet>
#include <QString>

// Checks of an extracted audio file before it is uploaded for recognition: it exists,
// is not empty, fits the byte limit, has a supported extension with a matching header,
// and is not longer than the duration limit. Stateless; reads the file system and the
// first 12 bytes of the file; never throws.
namespace AudioValidation {

enum class Issue {
    valid,
    missingFile,   // nothing at the path, or it is a folder
    emptyFile,     // no readable size, or below 1 byte
    tooLarge,      // above the byte limit
    invalidFormat, // unsupported extension, or a header that does not match it
    tooLong,       // duration in whole milliseconds above the limit
};

// "mp3", "wav", "ogg", "raw", "pcm".
const QSet<QString> &supportedExtensions();

// A limit of 0 or less switches that check off; a duration of 0 or less skips the
// duration check. Exactly the limit passes.
Issue validateForUpload(const QString &filePath, double durationSeconds, qint64 maxDurationMs, qint64 maxBytes);

// Whether the lower-cased extension is supported.
bool isSupportedAudioPath(const QString &filePath);

// Whether the file's first bytes match its extension ("RIFF…WAVE", "OggS", "ID3" or an
// MPEG frame sync; any non-empty raw/pcm file).
bool fileLooksValid(const QString &filePath);

} // namespace AudioValidation
