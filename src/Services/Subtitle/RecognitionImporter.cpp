/*
 * Takes the bytes of a recognition envelope through decoding, checks, staging, parsing, committing
 * and saving, and hands back the resulting document. The mutex is held for decoding and for
 * parsing but released around the repository calls, so another import can run between those
 * stages. A staging failure is remembered rather than thrown, and it decides later which error a
 * failed parse reports and whether there is anything to commit. The off-thread variant runs the
 * same sequence on a pool thread and brings its result or exception back to the awaiting caller.
 */
#include "Services/Subtitle/RecognitionImporter.h"

#include "Foundation/AppLog.h"
#include "Models/Subtitle/RecognitionRawEnvelope.h"
#include "Models/Subtitle/SubtitleDecodingError.h"
#include "Models/Subtitle/SubtitleDocumentNotSaved.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Recognition/VolcRawParser.h"
#include "Services/Subtitle/RecognitionErrorText.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"

#include <QCoroFuture>
#include <QtConcurrent>

SubtitleDocument RecognitionImporter::importRaw(const QByteArray &data, RecognitionParseContext context,
                                                const QString &videoPath)
{
    RecognitionRawEnvelope envelope;
    {
        QMutexLocker lock(&m_serial);
        try {
            envelope = RecognitionRawEnvelope::decode(data);
        } catch (const SubtitleDecodingError &e) {
            throw RecognitionParseError::malformedBody(e.description());
        }
        if (envelope.schema != RecognitionRawEnvelope::currentSchema)
            throw RecognitionParseError::unsupportedEnvelopeSchema(envelope.schema);
        // Both checks come before the staging below, so an envelope refused here never replaces a
        // pending file.
        if (!VolcRawParser::reads(envelope.provider.id, envelope.provider.responseSchema))
            throw RecognitionParseError::unsupportedProvider(envelope.provider.id, envelope.provider.responseSchema);
        // Fills in a name only when the caller gave none; `context` is a copy, so the caller's own
        // stays as it was.
        if (!context.rawFileName)
            context.rawFileName = QStringLiteral("recognition.raw.json");
    }

    // Staged on disk where it can be; a disk that refuses it (full) does not
    // lose the result: it is parsed in memory all the same.
    std::exception_ptr stagingFailure;
    try {
        m_repository.writePendingRaw(data, videoPath);
    } catch (...) {
        stagingFailure = std::current_exception();
    }

    SubtitleDocument document;
    {
        QMutexLocker lock(&m_serial);
        try {
            document = VolcRawParser().parse(envelope, context).document;
        } catch (const RecognitionParseError &e) {
            // With nothing staged there is no file left to inspect, so the disk's error is
            // reported in place of the parse error.
            if (stagingFailure)
                std::rethrow_exception(stagingFailure);
            qCWarning(AppLog::subtitle, "识别 RAW 解析失败，已保留临时文件：%s", qUtf8Printable(e.errorDescription()));
            throw;
        }
    }

    // Only staged bytes can be committed. A failed commit is logged and goes no further, because
    // the document is already parsed and can still be saved.
    if (!stagingFailure) {
        try {
            m_repository.commitPendingRaw(videoPath);
        } catch (...) {
            qCWarning(AppLog::subtitle).noquote()
                << "the raw recognition result could not be kept:" << RecognitionErrorText::describe(std::current_exception());
        }
    }
    try {
        m_repository.save(document, videoPath);
    } catch (...) {
        // The document goes with the failure, to be kept until it can be written.
        throw SubtitleDocumentNotSaved(document, videoPath, RecognitionErrorText::describe(std::current_exception()));
    }
    return document;
}

QCoro::Task<SubtitleDocument> RecognitionImporter::importRawOffThread(QByteArray data, RecognitionParseContext context,
                                                                      QString videoPath)
{
    using Outcome = std::pair<std::optional<SubtitleDocument>, std::exception_ptr>;
    // The bytes, context and path are copied into the worker, while `this` is a bare pointer. The
    // exception travels as a value: exactly one half of the pair is filled.
    QFuture<Outcome> importing = QtConcurrent::run([this, data, context, videoPath]() -> Outcome {
        try {
            return {importRaw(data, context, videoPath), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
    Outcome outcome = co_await importing;
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    // No exception means the first half holds a document, so it can be dereferenced unchecked.
    SubtitleDocument document = std::move(*outcome.first);
    co_return document;
}
