#pragma once

#include "Models/Subtitle/SubtitleCapabilities.h"
#include "Models/Subtitle/SubtitleCue.h"
#include "Models/Subtitle/SubtitleRecognition.h"
#include "Models/Subtitle/SubtitleSource.h"
#include "Models/Subtitle/SubtitleVideoRef.h"
#include "Models/SubtitleJSONValue.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <vector>

// The one subtitle document of a video, "kadrel.subtitle/1": whatever produced
// the cues (a recogniser, a file import, the manual path), the rest of the
// application sees only this.
//
// Reading is lenient about absence (defaults for missing members) and strict
// about types (a present value of the wrong type fails the whole read with a
// SubtitleDecodingError naming its path). Unknown top-level members are kept in
// `extensions` and written back at the top level, so a read and a write lose
// none of them. Nothing is validated or reordered here.
struct SubtitleDocument {
    static inline const QString currentSchema = QStringLiteral("kadrel.subtitle/1");

    QString schema = currentSchema;
    SubtitleVideoRef video;
    std::optional<QString> language;
    SubtitleSource source;
    SubtitleCapabilities capabilities;
    std::vector<SubtitleCue> cues;
    std::optional<SubtitleRecognition> recognition;
    std::optional<std::map<QString, SubtitleJSONValue>> extensions;

    // Reads a document; throws SubtitleDecodingError (also for bytes that are not JSON).
    static SubtitleDocument decode(const QByteArray &bytes);
    static SubtitleDocument fromJson(const nlohmann::json &root);

    // Pretty-printed, sorted keys, dates as whole-second UTC texts; throws
    // JsonWriteError for a NaN or infinite number.
    QByteArray encoded() const;
    nlohmann::json toJson() const;

    // The source a document gets when it has none: a file import, now.
    static SubtitleSource defaultSource();

    bool operator==(const SubtitleDocument &) const = default;
};
