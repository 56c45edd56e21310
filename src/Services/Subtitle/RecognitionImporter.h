#pragma once

#include "Models/Subtitle/SubtitleDocument.h"
#include "Services/Recognition/RecognitionParseContext.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMutex>
#include <QString>

class SubtitleDocumentRepository;

// The one way a remote recognition result becomes a video's subtitles: read the
// envelope, check that its parser (VolcRawParser) reads it, stage the bytes as
// "recognition.raw.pending.json", parse, commit them as "recognition.raw.json"
// and save the document. An envelope that cannot be read or that the parser
// does not read leaves nothing on disk;
// a failed parse keeps the staged bytes for inspection and changes nothing else.
// A disk that refuses the files (full) loses no result: it is parsed in memory
// and handed back with the failure.
//
// Blocking; callers run it off the interface thread. Its own steps run one
// import at a time; the repository calls in between are the repository's.
class RecognitionImporter
{
public:
    explicit RecognitionImporter(const SubtitleDocumentRepository &repository) : m_repository(repository) {}

    // Throws RecognitionParseError, and the repository's errors unchanged; a
    // document parsed but not written (its save failed) as
    // SubtitleDocumentNotSaved, which carries it.
    SubtitleDocument importRaw(const QByteArray &data, RecognitionParseContext context, const QString &videoPath);
    // importRaw on a worker thread, for a caller on the interface thread:
    // parsing and writing the files is slow for long results. The importer
    // must outlive the task.
    QCoro::Task<SubtitleDocument> importRawOffThread(QByteArray data, RecognitionParseContext context,
                                                     QString videoPath);

private:
    const SubtitleDocumentRepository &m_repository;
    QMutex m_serial;
};
