#pragma once

#include "Services/Recognition/ParsedRecognition.h"
#include "Services/Recognition/RecognitionParseContext.h"

#include "Models/Subtitle/DoubaoASRResultResponse.h"
#include "Models/Subtitle/RecognitionRawEnvelope.h"

#include <QString>

// The parser of Volcengine seed-ASR answers ("volcengine",
// "volcengine.seedasr.auc/v1"), captured by this application or by the cloud
// service. Lenient with the answer's content: texts are trimmed, empty
// utterances and bad word timings are dropped and counted, times are clamped,
// unknown labels are kept as raw text. Texts are laid out in lines as
// subtitles are, and an utterance too long for two lines is cut in time at
// its words (see SubtitleLineBreaker, SubtitlePhraseCuts). It is the one
// parser of raw recognition answers: another provider or answer format would
// get a parser of its own, chosen where RecognitionImporter asks `reads`.
class VolcRawParser
{
public:
    static inline const QString silentStatus = QStringLiteral("20000003");
    static inline const QString successStatus = QStringLiteral("20000000");

    // Whether an envelope of this provider and answer format is one it reads
    // (whole texts, case-sensitive).
    static bool reads(const QString &provider, const QString &schema)
    {
        return provider == RecognitionRawEnvelope::seedASRProvider
               && schema == RecognitionRawEnvelope::seedASRResponseSchema;
    }

    // Stateless and synchronous; throws RecognitionParseError.
    ParsedRecognition parse(const RecognitionRawEnvelope &envelope, const RecognitionParseContext &context) const;

    // Builds the document of an answer; never fails. Without a display name the
    // text of "source.volcengine" is used.
    static SubtitleDocument makeDocument(const DoubaoASRResultResponse &answer, const QString &videoPath,
                                         std::optional<qint64> videoDurationMs,
                                         const std::optional<QString> &requestedLanguage, bool silent,
                                         const std::optional<QString> &rawFileName, const QString &recognizerId,
                                         const std::optional<QString> &displayName);
};
