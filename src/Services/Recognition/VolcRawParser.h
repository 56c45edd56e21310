#pragma once

#include "Services/Recognition/RecognitionRawParser.h"

#include "Models/Subtitle/DoubaoASRResultResponse.h"

// The parser of Volcengine seed-ASR answers ("volcengine",
// "volcengine.seedasr.auc/v1"), captured by this application or by the cloud
// service. Lenient with the answer's content: texts are trimmed, empty
// utterances and bad word timings are dropped and counted, times are clamped,
// unknown labels are kept as raw text. Texts are laid out in lines as
// subtitles are, and an utterance too long for two lines is cut in time at
// its words (see SubtitleLineBreaker, SubtitlePhraseCuts).
class VolcRawParser : public RecognitionRawParser
{
public:
    static inline const QString silentStatus = QStringLiteral("20000003");
    static inline const QString successStatus = QStringLiteral("20000000");

    QString provider() const override { return RecognitionRawEnvelope::seedASRProvider; }
    QSet<QString> supportedSchemas() const override { return {RecognitionRawEnvelope::seedASRResponseSchema}; }
    int version() const override { return 1; }
    ParsedRecognition parse(const RecognitionRawEnvelope &envelope,
                            const RecognitionParseContext &context) const override;

    // Builds the document of an answer; never fails. Without a display name the
    // text of "source.volcengine" is used.
    static SubtitleDocument makeDocument(const DoubaoASRResultResponse &answer, const QString &videoPath,
                                         std::optional<qint64> videoDurationMs,
                                         const std::optional<QString> &requestedLanguage, bool silent,
                                         const std::optional<QString> &rawFileName, const QString &recognizerId,
                                         const std::optional<QString> &displayName);
};
