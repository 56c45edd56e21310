#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

struct VideoInfo;

// The facts of a source that frozen argument lists depend on.
struct SourceSignature {
    QString codecName;  // lower case
    QString pixFmt;     // lower case
    qint64 width = 0;
    qint64 height = 0;
    qint64 rotation = 0;
    double frameRate = 0; // 0 when unknown
    QString audioCodec; // lower case
    QString format;     // container (file extension), lower case

    // From the probed facts (none: empty texts and zeros) and the audio codec
    // the caller probed, which is taken even without video info.
    static SourceSignature make(const VideoInfo *videoInfo, const QString &audioCodec);

    // Whether lists frozen for one signature may run for the other. Symmetric; a
    // signature without a frame rate is compatible with nothing, not even itself.
    bool isCompatible(const SourceSignature &other) const;

    friend bool operator==(const SourceSignature &, const SourceSignature &) = default;
};

// Every key written and required on read.
void to_json(nlohmann::json &j, const SourceSignature &signature);
void from_json(const nlohmann::json &j, SourceSignature &signature);
