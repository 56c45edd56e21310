/*
 * Holds the checks, texts, object key and raw envelope that do not depend on which back end is
 * running. All of them are static and keep no state: a run passes in what it knows and gets back a
 * value, or has a log entry put on its channel. The largest piece wraps a final answer as an
 * envelope, falling back from JSON to plain text when the body cannot be stored as JSON.
 */
#include "Services/Subtitle/RecognitionRunHost.h"

#include "Foundation/Iso8601WholeSeconds.h"
#include "Foundation/JsonInput.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/RecognitionRawEnvelope.h"
#include "Models/SubtitleLogEntry.h"
#include "Services/DoubaoASRClient.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Storage/StorageSupport.h"
#include "Services/Subtitle/SubtitleEventStream.h"

#include <QFileInfo>

namespace {

// An answer that is not JSON, or JSON beyond what our reader takes, is kept as
// its text, so it is on disk for a later reader; the parser reports it as an
// answer it cannot read.
void keepBodyAsText(RecognitionRawEnvelope &envelope, const QByteArray &body)
{
    // Format and body change together: the depth check in makeDirectRawData relies on the format
    // to tell whether the body is still nested JSON.
    envelope.raw.format = RecognitionRawEnvelope::textBodyFormat;
    envelope.raw.body = SubtitleJSONValue::string(QString::fromUtf8(body));
}

} // namespace

void RecognitionRunHost::emitLog(SubtitleEventChannel &channel, int step, int totalSteps, SubtitleLogStatus status,
                              const QString &message)
{
    SubtitleLogEntry entry;
    entry.step = step;
    entry.totalSteps = totalSteps;
    entry.status = status;
    entry.message = message;
    entry.timestamp = QDateTime::currentDateTimeUtc();
    channel.yield(SubtitleEvent{entry});
}


AudioValidation::Issue RecognitionRunHost::validateAudio(const QString &audioPath, double durationSeconds)
{
    return AudioValidation::validateForUpload(audioPath, durationSeconds, maxAudioDurationMs, maxAudioBytes);
}


std::optional<QString> RecognitionRunHost::audioValidationMessage(AudioValidation::Issue issue)
{
    namespace R = L10nKeys::Recognition;
    switch (issue) {
    case AudioValidation::Issue::valid: return std::nullopt;
    case AudioValidation::Issue::invalidFormat: return L10nRuntime::text(R::audioInvalidFormat);
    case AudioValidation::Issue::tooLong: return L10nRuntime::text(R::audioInvalidDuration);
    // A missing file, an empty one and one over the byte limit share the same text, so the message
    // alone does not tell them apart.
    case AudioValidation::Issue::missingFile:
    case AudioValidation::Issue::emptyFile:
    case AudioValidation::Issue::tooLarge: return L10nRuntime::text(R::audioInvalidSize);
    }
    // Reached only by a value outside the enumerators, which is then treated like a valid one.
    return std::nullopt;
}


qint64 RecognitionRunHost::fileSize(const QString &path)
{
    const QFileInfo info(path);
    // A missing path or a folder gives 0, the same as an empty file.
    return info.exists() && info.isFile() ? info.size() : 0;
}


QString RecognitionRunHost::audioObjectKey(const QString &videoPath)
{
    // The key depends on the path alone, not on the audio: 16 hex digits keep 64 bits of the hash,
    // and a moved or renamed video gets another key.
    return QStringLiteral("audios/") + StorageSupport::sha256Hex(videoPath).left(16) + QStringLiteral(".mp3");
}


QByteArray RecognitionRunHost::makeDirectRawData(const ASRQueryResult &result, const QString &requestID, const QDateTime &now)
{
    RecognitionRawEnvelope envelope;
    envelope.schema = RecognitionRawEnvelope::currentSchema;
    envelope.provider.id = RecognitionRawEnvelope::seedASRProvider;
    envelope.provider.model = QStringLiteral("volc.seedasr.auc");
    envelope.provider.apiVersion = QStringLiteral("v3");
    envelope.provider.responseSchema = RecognitionRawEnvelope::seedASRResponseSchema;
    envelope.capturedBy = QStringLiteral("app");
    envelope.capturedAt = Iso8601WholeSeconds::format(now);
    // The one identifier serves as both task and request id.
    envelope.taskId = requestID;
    envelope.requestId = requestID;
    envelope.raw.format = QStringLiteral("json");
    // A silent result may come without a body, so its envelope keeps the default one. With any
    // other status a missing body is an error.
    if (result.statusCode != QLatin1String(DoubaoASRClient::silentStatus)) {
        if (!result.rawData)
            throw RecognitionParseError::malformedBody(QStringLiteral("缺少上游响应体"));
        try {
            envelope.raw.body = SubtitleJSONValue::fromJson(JsonInput::parse(*result.rawData));
        } catch (const nlohmann::json::exception &) {
            keepBodyAsText(envelope, *result.rawData);
        }
    }
    // The 200 is fixed here, not read from the result; the service's own status and message follow
    // it.
    envelope.upstream = {QStringLiteral("http"), 200, result.statusCode, result.message};
    QByteArray bytes = envelope.encoded();
    // The envelope nests the body two levels down: a body just within the
    // limit would make an envelope no reader takes.
    if (envelope.raw.format == RecognitionRawEnvelope::jsonBodyFormat && !JsonInput::withinDepth(bytes)) {
        // The body parsed on its own but is too deep once wrapped. As text it is a single string
        // with no nesting, and the envelope must be encoded again because `bytes` still holds the
        // nested form.
        keepBodyAsText(envelope, *result.rawData);
        bytes = envelope.encoded();
    }
    return bytes;
}

