#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

// The Doubao (Volcengine seed-ASR) answer of a finished recognition task, read
// leniently: every key may be missing or null and takes its default; a present
// value of the wrong type (a fractional time, a number in "additions") fails.
// Snake-case keys on the wire, camel case in memory. Times in milliseconds.
struct DoubaoASRResultResponse {
    struct AudioInfo {
        qint64 duration = 0;
        bool operator==(const AudioInfo &) const = default;
    };

    struct Word {
        qint64 blankDuration = 0;
        qint64 endTime = 0;
        qint64 startTime = 0;
        QString text;
        bool operator==(const Word &) const = default;
    };

    // Per-utterance extras; every value is a JSON string on the wire, numbers included.
    struct Additions {
        std::optional<QString> speaker;
        std::optional<QString> emotion;
        std::optional<QString> emotionDegree;
        std::optional<QString> emotionDegreeScore;
        std::optional<QString> emotionScore;
        std::optional<QString> gender;
        std::optional<QString> genderScore;
        std::optional<QString> speechRate;
        std::optional<QString> volume;
        std::optional<QString> language; // "lid_lang"
        bool operator==(const Additions &) const = default;
    };

    struct Utterance {
        bool definite = false;
        qint64 endTime = 0;
        qint64 startTime = 0;
        QString text;
        std::vector<Word> words;
        std::optional<Additions> additions;
        bool operator==(const Utterance &) const = default;
    };

    struct Result {
        QString text;
        std::vector<Utterance> utterances;
        bool operator==(const Result &) const = default;
    };

    AudioInfo audioInfo;
    Result result;

    // Throws SubtitleDecodingError.
    static DoubaoASRResultResponse decode(const QByteArray &bytes);
    static DoubaoASRResultResponse fromJson(const nlohmann::json &root);
    nlohmann::json toJson() const;

    bool operator==(const DoubaoASRResultResponse &) const = default;
};
