#pragma once

#include "Models/Cloud/StorageSettings.h"
#include "Models/Subtitle/RecognitionAudioQuality.h"

#include <QString>

#include <optional>
#include <variant>

// One recognition job handed to the subtitle service, per back end. A plain
// value: the service copies it into its own task.
struct SubtitleRecognitionRequest {
    struct Doubao {
        QString videoPath;
        QString apiKey;
        StorageSettings storage;
        RecognitionAudioQuality audioQuality = RecognitionAudioQuality::kbps64;
        friend bool operator==(const Doubao &, const Doubao &) = default;
    };
    // The on-device back end, pocketsphinx here.
    struct AppleSpeech {
        QString videoPath;
        std::optional<QString> languageIdentifier;
        friend bool operator==(const AppleSpeech &, const AppleSpeech &) = default;
    };
    struct Cloud {
        QString videoPath;
        QString apiKey;
        RecognitionAudioQuality audioQuality = RecognitionAudioQuality::kbps32;
        friend bool operator==(const Cloud &, const Cloud &) = default;
    };
    // Resumes the cloud job recorded for this video.
    struct CloudResume {
        QString videoPath;
        QString apiKey;
        friend bool operator==(const CloudResume &, const CloudResume &) = default;
    };
    // Resumes the Doubao job recorded for this video.
    struct DoubaoResume {
        QString videoPath;
        QString apiKey;
        StorageSettings storage;
        friend bool operator==(const DoubaoResume &, const DoubaoResume &) = default;
    };

    std::variant<Doubao, AppleSpeech, Cloud, CloudResume, DoubaoResume> job;

    const QString &videoPath() const
    {
        return std::visit([](const auto &j) -> const QString & { return j.videoPath; }, job);
    }

    friend bool operator==(const SubtitleRecognitionRequest &, const SubtitleRecognitionRequest &) = default;
};
