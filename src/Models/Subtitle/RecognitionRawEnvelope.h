#pragma once

#include "Models/SubtitleJSONValue.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// A remote recognition answer wrapped untouched, "kadrel.recognition.raw/1":
// which provider and answer format the body is, who captured it and when, and
// what the upstream service reported. Stored byte for byte as the producer
// handed it over, so the answer survives even when parsing it fails.
//
// Every key may be missing (defaults below); a present value of the wrong type
// fails the read. Values are not checked here: the importer and the parser do.
struct RecognitionRawEnvelope {
    static inline const QString currentSchema = QStringLiteral("kadrel.recognition.raw/1");
    static inline const QString seedASRProvider = QStringLiteral("volcengine");
    static inline const QString seedASRResponseSchema = QStringLiteral("volcengine.seedasr.auc/v1");

    struct Provider {
        QString id;
        std::optional<QString> model;
        std::optional<QString> apiVersion;
        QString responseSchema;
        std::optional<QString> variant;
        bool operator==(const Provider &) const = default;
    };

    // The body's forms: a JSON value, or, for an answer that is JSON beyond
    // what our reader takes (too deep, numbers too large), its text as a string.
    static inline const QString jsonBodyFormat = QStringLiteral("json");
    static inline const QString textBodyFormat = QStringLiteral("text");

    struct Raw {
        QString format = jsonBodyFormat;
        std::optional<SubtitleJSONValue> body;
        bool operator==(const Raw &) const = default;
    };

    struct Upstream {
        std::optional<QString> transport;
        std::optional<qint64> httpStatus;
        std::optional<QString> statusCode;
        std::optional<QString> message;
        bool operator==(const Upstream &) const = default;
    };

    QString schema;
    Provider provider;
    std::optional<QString> capturedBy;
    std::optional<QString> capturedAt;
    std::optional<QString> taskId;
    std::optional<QString> requestId;
    Raw raw;
    // A missing "upstream" means an HTTP answer; a present one keeps exactly its members.
    Upstream upstream{QStringLiteral("http"), std::nullopt, std::nullopt, std::nullopt};
    std::optional<QString> language;

    // Throws SubtitleDecodingError.
    static RecognitionRawEnvelope decode(const QByteArray &bytes);
    static RecognitionRawEnvelope fromJson(const nlohmann::json &root);

    // Pretty-printed with sorted keys; throws JsonWriteError for a non-finite number in the body.
    QByteArray encoded() const;
    nlohmann::json toJson() const;

    bool operator==(const RecognitionRawEnvelope &) const = default;
};
