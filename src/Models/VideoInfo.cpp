/*
 * Converts a VideoInfo to JSON and back, with the same key names on both sides. Reading is strict:
 * fromJson goes through small typed readers that find a key, check its type and throw
 * VideoInfoDecodeError through fail at the first problem, so a caller never receives a half-filled
 * value. The audio bit rate is the one optional key. A new field has to be added to both
 * functions, and reading it as required rejects JSON written without it.
 */
#include "Models/VideoInfo.h"

#include <cmath>
#include <limits>

namespace {

// The message starts with the key as a path, such as "/width: missing". Being noreturn lets the
// readers end in a call to it without a return value.
[[noreturn]] void fail(const char *key, const char *what)
{
    throw VideoInfoDecodeError(std::string("/") + key + ": " + what);
}

const nlohmann::json &member(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        fail(key, "missing");
    return *it;
}

QString readText(const nlohmann::json &object, const char *key)
{
    const auto &value = member(object, key);
    if (!value.is_string())
        fail(key, "expected a string");
    return QString::fromStdString(value.get<std::string>());
}

double readDouble(const nlohmann::json &object, const char *key)
{
    // Whole numbers pass too, so a duration written as 5 is accepted.
    const auto &value = member(object, key);
    if (!value.is_number())
        fail(key, "expected a number");
    return value.get<double>();
}

// Integers accept a JSON number only when it is whole and fits.
template <typename Int>
Int readInteger(const nlohmann::json &value, const char *key)
{
    if (value.is_number_integer()) {
        // The library stores non-negative parsed integers as unsigned, so they are compared as
        // unsigned; reading a huge one as signed first could turn it negative and hide the
        // overflow.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
                fail(key, "integer out of range");
            return static_cast<Int>(u);
        }
        const auto i = value.get<std::int64_t>();
        if (i < std::numeric_limits<Int>::min() || i > std::numeric_limits<Int>::max())
            fail(key, "integer out of range");
        return static_cast<Int>(i);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // A whole number written with a fraction part is accepted: 1920.0 reads as 1920, while
        // 1920.5 falls through to the error.
        if (std::isfinite(d) && std::trunc(d) == d && d >= double(std::numeric_limits<Int>::min())
            && d <= double(std::numeric_limits<Int>::max()))
            return static_cast<Int>(d);
    }
    fail(key, "expected an integer");
}

// The unused nullptr argument only selects this overload, which looks the key up first; the one
// above takes a value already found.
template <typename Int>
Int readInteger(const nlohmann::json &object, const char *key, std::nullptr_t)
{
    return readInteger<Int>(member(object, key), key);
}

} // namespace

nlohmann::ordered_json VideoInfo::toJson() const
{
    // The ordered type keeps the keys in the order they are assigned here.
    nlohmann::ordered_json json;
    json["fileName"] = fileName.toStdString();
    json["filePath"] = filePath.toStdString();
    json["duration"] = duration;
    json["width"] = width;
    json["height"] = height;
    json["format"] = format.toStdString();
    json["frameRate"] = frameRate;
    json["fileSize"] = fileSize;
    json["rotation"] = rotation;
    json["audioStartTime"] = audioStartTime;
    json["audioDuration"] = audioDuration;
    json["colorSpace"] = colorSpace.toStdString();
    json["colorRange"] = colorRange.toStdString();
    json["bitDepth"] = bitDepth;
    json["codecName"] = codecName.toStdString();
    json["pixFmt"] = pixFmt.toStdString();
    json["audioCodecName"] = audioCodecName.toStdString();
    // An unknown bit rate leaves the key out, which fromJson reads back as none.
    if (audioBitrateKbps)
        json["audioBitrateKbps"] = *audioBitrateKbps;
    json["profile"] = profile.toStdString();
    return json;
}

VideoInfo VideoInfo::fromJson(const nlohmann::json &json)
{
    // Checked first because the readers look up keys and expect an object.
    if (!json.is_object())
        throw VideoInfoDecodeError("/: expected an object");
    VideoInfo info;
    info.fileName = readText(json, "fileName");
    info.filePath = readText(json, "filePath");
    info.duration = readDouble(json, "duration");
    info.width = readInteger<int>(json, "width", nullptr);
    info.height = readInteger<int>(json, "height", nullptr);
    info.format = readText(json, "format");
    info.frameRate = readDouble(json, "frameRate");
    info.fileSize = readInteger<qint64>(json, "fileSize", nullptr);
    info.rotation = readInteger<int>(json, "rotation", nullptr);
    info.audioStartTime = readDouble(json, "audioStartTime");
    info.audioDuration = readDouble(json, "audioDuration");
    info.colorSpace = readText(json, "colorSpace");
    info.colorRange = readText(json, "colorRange");
    info.bitDepth = readInteger<int>(json, "bitDepth", nullptr);
    info.codecName = readText(json, "codecName");
    info.pixFmt = readText(json, "pixFmt");
    info.audioCodecName = readText(json, "audioCodecName");
    // Missing and null both mean unknown, but a value of the wrong type still throws.
    if (const auto it = json.find("audioBitrateKbps"); it != json.end() && !it->is_null())
        info.audioBitrateKbps = readInteger<int>(*it, "audioBitrateKbps");
    info.profile = readText(json, "profile");
    return info;
}
