#pragma once

#include "Models/Subtitle/DoubaoASRResultResponse.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The legacy per-video Doubao result "doubao-asr.json" in its wrapped form.
// "recognizedAt" is a JSON number of seconds since 2001-01-01T00:00:00Z (the
// form that file was written in); a date text does not read.
struct SubtitleArchive {
    QString videoPath;
    QDateTime recognizedAt;
    std::optional<QString> taskId;
    DoubaoASRResultResponse raw;

    // The reference instant of "recognizedAt".
    static QDateTime referenceDate();

    // Throws SubtitleDecodingError.
    static SubtitleArchive decode(const QByteArray &bytes);
    static SubtitleArchive fromJson(const nlohmann::json &root);
    nlohmann::json toJson() const;

    bool operator==(const SubtitleArchive &) const = default;
};
