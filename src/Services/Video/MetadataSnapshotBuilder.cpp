/*
 * Turns ffprobe's JSON report and the file system's facts about the source into one snapshot
 * object. `makeSnapshot` parses the report, then fills the asset, tag and track sections from it
 * through the helpers above it. Only a report that does not parse, or is not an object at its
 * root, ends in ParseError; trouble inside a section becomes a line in a shared list of warnings,
 * and the other sections are still built. That list is stored last, once the sections that add to
 * it are done. Numbers pass through `strictNumber`, as ffprobe writes many of them as strings.
 */
#include "Services/Video/MetadataSnapshotBuilder.h"

#include "Foundation/FormatUtils.h"
#include "Foundation/JsonInput.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <charconv>
#include <map>
#include <set>
#include <cmath>

namespace MetadataSnapshotBuilder {

namespace {

using Json = nlohmann::json;

// Container tags that stand for the common metadata keys.
const std::map<std::string, std::string> &commonKeys()
{
    // The keys must be lower case, because `makeSnapshot` lower-cases a tag before looking it up.
    // Several tags may share one target: "comment" and "description" both become "description",
    // and `merge` then keeps both values in an array.
    static const std::map<std::string, std::string> keys = {
        {"title", "title"},         {"artist", "artist"},           {"album", "albumName"},
        {"author", "author"},       {"comment", "description"},     {"description", "description"},
        {"copyright", "copyright"}, {"creation_time", "creationDate"}, {"date", "creationDate"},
        {"encoder", "software"},    {"genre", "type"},              {"publisher", "publisher"},
        {"location", "location"},   {"language", "language"},       {"make", "make"},
        {"model", "model"},
    };
    return keys;
}

// Reads a JSON number, or a string that is a number from its first character to its last. "48000"
// gives 48000, while "N/A", "30 fps", " 5" and "" give none, as does a null for a missing key.
// Parsing does not depend on the locale.
std::optional<double> strictNumber(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const std::string text = value.get<std::string>();
    if (text.empty())
        return std::nullopt;
    double result = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    // `ptr` must have reached the end, or "30 fps" would pass as 30. Text such as "inf" or "nan"
    // does parse, so a result may still be non-finite; `numberOrNull` and the callers that do
    // arithmetic test for that.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return result;
}

// A finite number, or null (as the layout asks for unknown times and rates).
Json numberOrNull(const std::optional<double> &value)
{
    if (value && std::isfinite(*value))
        return *value;
    return nullptr;
}

Json itemObject(const std::string &keySpace, const Json &value)
{
    Json item = Json::object();
    item["keySpace"] = keySpace;
    // Booleans, nulls, arrays and objects all count as "other"; the value itself is stored
    // unchanged in every case.
    item["dataType"] = value.is_string() ? "string" : value.is_number() ? "number" : "other";
    item["value"] = value;
    return item;
}

// Stores the item, turning repeated keys into an array in item order.
void merge(Json &dictionary, const std::string &key, Json item)
{
    // A key seen once holds a plain object, the second item turns it into [first, second], and
    // later ones are appended. Telling these apart with `is_array` works because the items come
    // from `itemObject`, which always makes objects.
    auto it = dictionary.find(key);
    if (it == dictionary.end()) {
        dictionary[key] = std::move(item);
    } else if (!it->is_array()) {
        Json list = Json::array({*it, std::move(item)});
        *it = std::move(list);
    } else {
        it->push_back(std::move(item));
    }
}

// The four-character codes matter to the rest of the builder: `formatDescription` and `trackInfo`
// branch on "soun" and "vide", not on ffprobe's words. A type without a code here, such as
// "attachment", passes through as it is.
std::string mediaTypeCode(const std::string &codecType)
{
    if (codecType == "video")
        return "vide";
    if (codecType == "audio")
        return "soun";
    if (codecType == "subtitle")
        return "sbtl";
    if (codecType == "data")
        return "meta";
    return codecType.empty() ? "unknown" : codecType;
}

// The codec tag when it is a printable four-character code, else the codec name.
std::string subtypeCode(const Json &stream)
{
    const auto tag = stream.find("codec_tag_string");
    if (tag != stream.end() && tag->is_string()) {
        const std::string text = tag->get<std::string>();
        // ffprobe writes an unprintable tag byte as a number in brackets, so an empty tag reads
        // "[0][0][0][0]": 12 characters, which fails the length test and falls back to the codec
        // name. Spaces are allowed because short codes are padded with them; trimming then makes
        // "raw " into "raw".
        bool printable = text.size() == 4;
        for (char c : text)
            printable = printable && c > ' ' - 1 && c < 127 && c != '[';
        if (printable)
            return QString::fromStdString(text).trimmed().toStdString();
    }
    const auto name = stream.find("codec_name");
    if (name != stream.end() && name->is_string())
        return name->get<std::string>();
    return "unknown";
}

// Rotation of ffprobe's display matrix, as clockwise degrees 0, 90, 180 or 270.
int clockwiseRotation(const Json &stream)
{
    const auto sideData = stream.find("side_data_list");
    if (sideData == stream.end() || !sideData->is_array())
        return 0;
    // The first entry that has a "rotation" decides, even when its value is unusable, which counts
    // as no rotation. Entries of other kinds are passed over.
    for (const Json &entry : *sideData) {
        if (!entry.is_object() || !entry.contains("rotation"))
            continue;
        const auto degrees = strictNumber(entry["rotation"]);
        if (!degrees || !std::isfinite(*degrees))
            return 0;
        // The display matrix turns counter-clockwise by "rotation" degrees.
        int cw = int(std::fmod(-std::round(*degrees / 90.0) * 90.0, 360.0));
        // `fmod` keeps the sign of its first operand, so a negative angle has to be moved into 0
        // to 359. A rotation of 90 becomes -90 and then 270; a rotation of -90 is already 90.
        // Angles between quarter turns were rounded before: 45 counts as 90 and also ends as 270.
        if (cw < 0)
            cw += 360;
        return cw;
    }
    return 0;
}

// The affine transform (a, b, c, d, tx, ty) that shows the stored picture upright.
Json preferredTransform(int clockwise, double width, double height)
{
    // A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty. The translation brings the
    // turned picture back to start at 0,0. For 1920x1080 turned by 90, x' = 1080 - y and y' = x,
    // so the stored top left corner (0, 0) lands at (1080, 0), the top right. `width` and `height`
    // are those of the stored picture, before turning.
    switch (clockwise) {
    case 90:
        return Json::array({0.0, 1.0, -1.0, 0.0, height, 0.0});
    case 180:
        return Json::array({-1.0, 0.0, 0.0, -1.0, width, height});
    case 270:
        return Json::array({0.0, -1.0, 1.0, 0.0, 0.0, width});
    default:
        return Json::array({1.0, 0.0, 0.0, 1.0, 0.0, 0.0});
    }
}

// `mediaType` is the code from `mediaTypeCode`. Types other than sound and video get only their
// subtype and the extensions.
Json formatDescription(const Json &stream, const std::string &mediaType)
{
    Json description = Json::object();
    description["mediaType"] = mediaType;
    description["mediaSubType"] = subtypeCode(stream);
    if (mediaType == "soun") {
        // A missing key gives a null, which `strictNumber` turns into none, and the field is then
        // left out. The bit depth and the picture dimensions are written as 0 instead, so their
        // readers always find a number.
        if (const auto rate = strictNumber(stream.value("sample_rate", Json())))
            description["sampleRate"] = *rate;
        if (const auto channels = strictNumber(stream.value("channels", Json())))
            description["channels"] = *channels;
        description["bitsPerChannel"] = strictNumber(stream.value("bits_per_sample", Json())).value_or(0);
        description["formatID"] = subtypeCode(stream);
    } else if (mediaType == "vide") {
        Json dimensions = Json::object();
        dimensions["width"] = strictNumber(stream.value("width", Json())).value_or(0);
        dimensions["height"] = strictNumber(stream.value("height", Json())).value_or(0);
        description["dimensions"] = dimensions;
    }
    // Everything else ffprobe knows about the stream, unchanged.
    Json extensions = Json::object();
    // The listed keys are skipped whatever the stream's type. The rest, such as "codec_name",
    // "tags" or "side_data_list", keep ffprobe's own names and value types, so a number it wrote
    // as a string stays a string here.
    for (auto it = stream.begin(); it != stream.end(); ++it) {
        static const std::set<std::string> described = {"index", "codec_type", "width", "height",
                                                        "sample_rate", "channels", "bits_per_sample"};
        if (!described.count(it.key()))
            extensions[it.key()] = it.value();
    }
    if (!extensions.empty())
        description["extensions"] = extensions;
    return description;
}

// `index` is the stream's place in ffprobe's list; it supplies the fallback ID and names the
// stream in a warning. A field of the wrong type, such as a numeric "codec_type", throws a JSON
// exception that `makeSnapshot` turns into a warning.
Json trackInfo(const Json &stream, std::size_t index, Json &warnings)
{
    Json track = Json::object();
    const auto id = stream.find("id");
    std::optional<double> trackID;
    if (id != stream.end() && id->is_string()) {
        bool ok = false;
        // Base 0 lets the prefix decide, so ffprobe's hexadecimal "0x2" reads as 2. When the
        // container has no stream IDs, or the text is no number, the place counted from 1 is used:
        // the first stream gets 1.
        const qulonglong value = QString::fromStdString(id->get<std::string>()).toULongLong(&ok, 0);
        if (ok)
            trackID = double(value);
    }
    track["trackID"] = trackID.value_or(double(index + 1));
    const std::string mediaType = mediaTypeCode(stream.value("codec_type", std::string()));
    track["mediaType"] = mediaType;
    track["durationSeconds"] = numberOrNull(strictNumber(stream.value("duration", Json())));

    std::optional<double> frameRate;
    const auto rate = stream.find("avg_frame_rate");
    if (rate != stream.end() && rate->is_string())
        frameRate = FormatUtils::frameRate(QString::fromStdString(rate->get<std::string>()));
    // An unknown rate of a video track is null, but a track of another type gets 0: it has no
    // frame rate, which differs from one that could not be read.
    track["nominalFrameRate"] = mediaType == "vide" ? numberOrNull(frameRate) : Json(0.0);

    const double width = strictNumber(stream.value("width", Json())).value_or(0);
    const double height = strictNumber(stream.value("height", Json())).value_or(0);
    const int clockwise = clockwiseRotation(stream);
    Json naturalSize = Json::object();
    // The size is the stored one, not swapped for a rotated video. A reader has to apply the
    // transform below to get the shown size.
    naturalSize["width"] = width;
    naturalSize["height"] = height;
    track["naturalSize"] = naturalSize;
    track["preferredTransform"] = preferredTransform(clockwise, width, height);
    track["estimatedDataRate"] = numberOrNull(strictNumber(stream.value("bit_rate", Json())));
    // This only warns: the track is still added, with "unknown" as its subtype.
    if (!stream.contains("codec_name") && !stream.contains("codec_tag_string"))
        warnings.push_back("track: stream " + std::to_string(index) + " has no codec");
    track["formatDescriptions"] = Json::array({formatDescription(stream, mediaType)});
    return track;
}

} // namespace

// The "Z" in the pattern is literal text, so the time must be converted to UTC first: 12:30 at
// +02:00 is written as 10:30:00Z. Fractions of a second are dropped.
QString isoDate(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// Stores the file's name without its folder. For a file that does not exist the name is the only
// field.
Json sourceInfo(const QString &sourcePath)
{
    const QFileInfo file(sourcePath);
    Json source = Json::object();
    source["file"] = file.fileName().toStdString();
    if (!file.exists())
        return source;
    source["fileSize"] = double(file.size());
    const QDateTime created = file.birthTime();
    // Some file systems record no creation time; the field is then left out rather than written
    // empty.
    if (created.isValid())
        source["creationDate"] = isoDate(created).toStdString();
    const QDateTime modified = file.lastModified();
    if (modified.isValid())
        source["modificationDate"] = isoDate(modified).toStdString();
    return source;
}

Json makeSnapshot(const QByteArray &ffprobeOutput, const QString &sourcePath, const QDateTime &generatedAt)
{
    Json probe;
    try {
        probe = JsonInput::parse(ffprobeOutput);
    } catch (const Json::exception &error) {
        // Syntax, a number out of range (1e400) or nesting past the limit alike.
        throw ParseError(error.what());
    }
    // Valid JSON may still be an array or a bare value, on which the `value` lookups below would
    // throw a different exception than the ParseError callers are told of.
    if (!probe.is_object())
        throw ParseError("/: expected an object");

    Json warnings = Json::array();
    Json snapshot = Json::object();
    snapshot["schemaVersion"] = 1;
    snapshot["generator"] = "ffprobe";
    snapshot["generatedAt"] = isoDate(generatedAt).toStdString();
    snapshot["source"] = sourceInfo(sourcePath);

    // A missing section comes back as null, fails the type tests below and ends as a warning
    // instead of an exception.
    const Json format = probe.value("format", Json());
    const Json streams = probe.value("streams", Json());

    // "asset": duration at microsecond ticks, and what the streams say about playing it.
    Json asset = Json::object();
    if (format.is_object()) {
        try {
            const auto seconds = strictNumber(format.value("duration", Json()));
            Json duration = Json::object();
            const double timescale = 1000000;
            // A duration of "10.5" becomes 10500000 ticks with 10.5 seconds. An unknown one has 0
            // ticks but null seconds, so "seconds" is the field that tells unknown from empty.
            duration["value"] = seconds && std::isfinite(*seconds) ? std::round(*seconds * timescale) : 0.0;
            duration["timescale"] = timescale;
            duration["seconds"] = numberOrNull(seconds);
            asset["duration"] = duration;
            bool playable = false;
            if (streams.is_array()) {
                // One video or audio stream is enough, judged by "codec_type" alone. A type that
                // is not a string throws here; the duration stored above is then kept, but
                // "isPlayable" is missing.
                for (const Json &stream : streams) {
                    const std::string type = stream.is_object() ? stream.value("codec_type", std::string()) : std::string();
                    playable = playable || type == "video" || type == "audio";
                }
            }
            asset["isPlayable"] = playable;
            asset["hasProtectedContent"] = false;
        } catch (const Json::exception &error) {
            warnings.push_back(std::string("asset: ") + error.what());
        }
    } else {
        warnings.push_back("asset: ffprobe gave no format section");
    }
    snapshot["asset"] = asset;

    // Container tags: all of them under the container's format name, the
    // well-known ones also as common metadata.
    Json common = Json::object();
    Json byFormat = Json::object();
    if (format.is_object()) {
        try {
            const std::string formatName = format.value("format_name", std::string("unknown"));
            const Json tags = format.value("tags", Json::object());
            Json items = Json::object();
            if (tags.is_object()) {
                // The JSON object iterates in key order, not in the file's order, and `merge`
                // keeps that order: "comment" comes before "description" in the shared array.
                for (auto it = tags.begin(); it != tags.end(); ++it) {
                    merge(items, formatName + "/" + it.key(), itemObject(formatName, it.value()));
                    const auto &keys = commonKeys();
                    // Containers differ in the case of their tags, so "TITLE" and "title" both
                    // reach "common/title". The entry under the container's name keeps the
                    // original spelling.
                    const auto known = keys.find(QString::fromStdString(it.key()).toLower().toStdString());
                    if (known != keys.end())
                        merge(common, "common/" + known->second, itemObject("comn", it.value()));
                }
            } else {
                warnings.push_back("metadataFormats: tags are not an object");
            }
            // Set even when there are no tags: the container's name then maps to an empty object.
            // If the format name is not a string, the exception comes before this line and both
            // tag sections stay empty.
            byFormat[formatName] = items;
        } catch (const Json::exception &error) {
            warnings.push_back(std::string("metadataFormats: ") + error.what());
        }
    } else {
        warnings.push_back("metadataFormats: ffprobe gave no format section");
    }
    snapshot["commonMetadata"] = common;
    snapshot["metadataByFormat"] = byFormat;

    Json tracks = Json::array();
    if (streams.is_array()) {
        // `i` also counts entries that are skipped, so warnings and fallback track IDs follow the
        // position in ffprobe's list, not in "tracks".
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (!streams[i].is_object()) {
                warnings.push_back("track: stream " + std::to_string(i) + " is not an object");
                continue;
            }
            try {
                // The guard sits inside the loop so that a stream with a malformed field loses
                // only its own track.
                tracks.push_back(trackInfo(streams[i], i, warnings));
            } catch (const Json::exception &error) {
                warnings.push_back(std::string("track: ") + error.what());
            }
        }
    } else {
        warnings.push_back("tracks: ffprobe gave no stream list");
    }
    snapshot["tracks"] = tracks;

    Json diagnostics = Json::object();
    // This stores a copy, so a warning added after this line would not reach the snapshot.
    diagnostics["warnings"] = warnings;
    snapshot["diagnostics"] = diagnostics;
    return snapshot;
}

} // namespace MetadataSnapshotBuilder
