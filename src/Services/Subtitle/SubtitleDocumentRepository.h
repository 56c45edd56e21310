#pragma once

#include "Models/Subtitle/DoubaoASRResultResponse.h"
#include "Models/Subtitle/SubtitleDocument.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <optional>

// The one owner of the subtitle files in every video's data folder:
//   "subtitle.json"                 the document (written here)
//   "doubao-asr.json"               the legacy Doubao result (read and migrated, never written or deleted)
//   "recognition.raw.json"          the committed raw recognition envelope
//   "recognition.raw.pending.json"  an envelope staged before it is parsed
//
// Every operation reads from disk again (nothing is cached) and the operations
// run one at a time for all videos together; they block, so callers on the
// interface thread run them through QtConcurrent. Writes are whole and atomic.
//
// Errors: a file that cannot be read gives KadrelError::fileIOFailed with the
// reason; a document that breaks the format gives SubtitleDecodingError; a
// foreign schema KadrelError::fileIOFailed with "reason.unsupportedSubtitleSchema";
// writes throw JsonWriteError.
class SubtitleDocumentRepository
{
public:
    // Our own files are read whole; this only keeps a FIFO or an endless file
    // named like one of them from hanging or exhausting the process.
    static constexpr qint64 maxFileBytes = 512LL * 1024 * 1024;

    SubtitleDocumentRepository() = default;

    static QString subtitlePath(const QString &videoPath);
    static QString legacyPath(const QString &videoPath);
    static QString rawPath(const QString &videoPath);
    static QString pendingRawPath(const QString &videoPath);

    // "subtitle.json" or, failing that, "doubao-asr.json" exists.
    bool fileExists(const QString &videoPath) const;
    // The document, migrating the legacy file when it is all there is; none
    // when the video has neither.
    std::optional<SubtitleDocument> load(const QString &videoPath) const;
    void save(const SubtitleDocument &document, const QString &videoPath) const;

    void writePendingRaw(const QByteArray &bytes, const QString &videoPath) const;
    // Renames the pending file over "recognition.raw.json" in one step, so there
    // is never a moment with neither file. Without a pending file it fails and
    // the committed file stays.
    void commitPendingRaw(const QString &videoPath) const;

    bool pendingRawExists(const QString &videoPath) const;
    std::optional<QByteArray> loadRawData(const QString &videoPath) const;

private:
    static SubtitleDocument decodeDocument(const QByteArray &bytes);
    static DoubaoASRResultResponse decodeLegacyResult(const QByteArray &bytes);
    static QByteArray readFile(const QString &path);
    static void writeBytes(const QByteArray &bytes, const QString &path);

    mutable QMutex m_serial;
};
