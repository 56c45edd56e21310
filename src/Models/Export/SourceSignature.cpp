/*
 * Builds, compares and stores the facts that decide whether frozen argument lists fit a source.
 * make lower-cases the texts, while signatures read from JSON keep the case they were stored in,
 * so the comparison folds case again. Frame rates may differ slightly; all other facts must agree.
 */
#include "Models/Export/SourceSignature.h"

#include "Models/JsonFields.h"
#include "Models/Video/VideoInfo.h"

#include <nlohmann/json.hpp>

#include <cmath>

SourceSignature SourceSignature::make(const VideoInfo *videoInfo, const QString &audioCodec)
{
    SourceSignature s;
    if (videoInfo) {
        s.codecName = videoInfo->codecName.toLower();
        s.pixFmt = videoInfo->pixFmt.toLower();
        s.width = videoInfo->width;
        s.height = videoInfo->height;
        s.rotation = videoInfo->rotation;
        s.frameRate = videoInfo->frameRate;
        s.format = videoInfo->format.toLower();
    }
    s.audioCodec = audioCodec.toLower();
    return s;
}

bool SourceSignature::isCompatible(const SourceSignature &other) const
{
    // Written so that a NaN rate fails like an unknown one.
    if (!(frameRate > 0))
        return false;
    // The tolerance absorbs rounding: 29.97 and 29.97003 match, while 23.976 and 24 differ by
    // 0.024 and do not. Negating the comparison also rejects two infinite rates, whose difference
    // is NaN.
    if (!(other.frameRate > 0) || !(std::fabs(frameRate - other.frameRate) <= 0.001))
        return false;
    // "H264" and "h264" are compatible here, although the defaulted operator== tells them apart.
    return codecName.toLower() == other.codecName.toLower()
        && pixFmt.toLower() == other.pixFmt.toLower()
        && width == other.width
        && height == other.height
        && rotation == other.rotation
        && audioCodec.toLower() == other.audioCodec.toLower()
        && format.toLower() == other.format.toLower();
}

void to_json(nlohmann::json &j, const SourceSignature &s)
{
    j = nlohmann::json::object();
    j["codecName"] = JsonFields::text(s.codecName);
    j["pixFmt"] = JsonFields::text(s.pixFmt);
    j["width"] = s.width;
    j["height"] = s.height;
    j["rotation"] = s.rotation;
    j["frameRate"] = s.frameRate;
    j["audioCodec"] = JsonFields::text(s.audioCodec);
    j["format"] = JsonFields::text(s.format);
}

void from_json(const nlohmann::json &j, SourceSignature &s)
{
    SourceSignature out;
    out.codecName = JsonFields::required<QString>(j, "codecName");
    out.pixFmt = JsonFields::required<QString>(j, "pixFmt");
    out.width = JsonFields::required<qint64>(j, "width");
    out.height = JsonFields::required<qint64>(j, "height");
    out.rotation = JsonFields::required<qint64>(j, "rotation");
    out.frameRate = JsonFields::required<double>(j, "frameRate");
    out.audioCodec = JsonFields::required<QString>(j, "audioCodec");
    out.format = JsonFields::required<QString>(j, "format");
    // Assigned only after every key has been read, so an exception midway leaves `s` as it was.
    s = out;
}
