#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

// The subtitle overlay over the video. Values are stored as given; the panel
// that edits them keeps them in range.
struct SubtitleSettings {
    bool subtitleVisible = true;
    qint64 subtitleFontSize = 20;     // points
    double subtitleX = 50.0;          // percent of the video's width
    double subtitleY = 90.0;          // percent of the video's height
    double subtitleOpacity = 100.0;   // 0 … 100
    QString subtitleColor = QStringLiteral("white");
    bool onlySegmentSubtitle = false; // list only the current segment's cues

    friend bool operator==(const SubtitleSettings &, const SubtitleSettings &) = default;
};

// All seven keys written and required.
void to_json(nlohmann::json &j, const SubtitleSettings &settings);
void from_json(const nlohmann::json &j, SubtitleSettings &settings);
