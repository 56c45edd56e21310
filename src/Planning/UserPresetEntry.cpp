/*
 * Converts one preset of the exchange file to and from JSON. to_json() and from_json() handle the
 * flat fields and hand the nested video and quality parts to the toJson() and read helpers above
 * them. Modes travel as texts from the shared arrays, which both directions use. Reading checks
 * structure, types and mode texts but no numeric ranges; those are checked in UserPresetTransfer
 * once the entry has become a preset.
 */
#include "Planning/UserPresetEntry.h"

#include "Models/Export/HardwareEngineSettings.h"
#include "Models/FailableDecodable.h"
#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

namespace {

using namespace JsonFields;

// Reads one of a fixed set of mode texts, in the order of the enumeration.
template <typename Mode, std::size_t N>
Mode readMode(const nlohmann::json &j, const std::array<const char *, N> &texts)
{
    const QString text = required<QString>(j, "mode");
    // The position of the matching text becomes the enumerator: "shortEdge" stands at index 1 of
    // sizeModes and so reads as Mode::shortEdge. The comparison is exact, case included.
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(texts[i]))
            return Mode(i);
    }
    throw ReadError("/mode", "unknown mode text " + text.toStdString());
}

// The writers index these arrays with the enumerator's value and readMode() casts the index back.
// A new or moved enumerator therefore needs its text at the same position, or files get the wrong
// mode and the writer may index past the end.
const std::array<const char *, 2> sizeModes{"source", "shortEdge"};
const std::array<const char *, 2> fpsModes{"source", "value"};
const std::array<const char *, 2> softwareModes{"crf", "bitrate"};
const std::array<const char *, 2> audioModes{"copy", "aac"};

nlohmann::json toJson(const UserPresetVideo &v)
{
    nlohmann::json j = nlohmann::json::object();
    j["codec"] = v.codec;
    j["size"] = {{"mode", sizeModes[std::size_t(v.size.mode)]}};
    putOptional(j["size"], "value", v.size.value);
    j["fps"] = {{"mode", fpsModes[std::size_t(v.fps.mode)]}};
    putOptional(j["fps"], "value", v.fps.value);
    putOptional(j, "profile", v.profile);
    putOptional(j, "proresProfile", v.proresProfile);
    putOptional(j, "keyframeSeconds", v.keyframeSeconds);
    return j;
}

UserPresetVideo readVideo(const nlohmann::json &j)
{
    requireObject(j);
    UserPresetVideo v;
    v.codec = required<ExportCodec>(j, "codec");
    // Checked before the at() calls below, so a missing part is reported as a ReadError that names
    // the key and not as the JSON library's own out-of-range error.
    for (const char *key : {"size", "fps"}) {
        if (!j.contains(key))
            throw ReadError(pointerToken(key), "missing key");
    }
    // The lambda fills v directly and returns 0 only because withPath() passes on its function's
    // result.
    withPath("/size", [&] {
        const auto &size = j.at("size");
        v.size.mode = readMode<UserPresetSize::Mode>(size, sizeModes);
        // The value is kept whatever the mode says; UserPresetTransfer::make() ignores it when the
        // mode is source.
        v.size.value = optional<qint64>(size, "value");
        return 0;
    });
    withPath("/fps", [&] {
        const auto &fps = j.at("fps");
        v.fps.mode = readMode<UserPresetFPS::Mode>(fps, fpsModes);
        v.fps.value = optional<double>(fps, "value");
        return 0;
    });
    v.profile = optional<ExportProfile>(j, "profile");
    v.proresProfile = optional<ProResProfile>(j, "proresProfile");
    v.keyframeSeconds = optional<double>(j, "keyframeSeconds");
    return v;
}

nlohmann::json toJson(const UserPresetQuality &q)
{
    nlohmann::json j = nlohmann::json::object();
    // An empty list leaves the key out, and readQuality() turns a missing key back into an empty
    // list, so nothing is lost on the way.
    if (!q.hardware.isEmpty())
        j["hardware"] = array(q.hardware);
    if (q.software) {
        const auto &s = *q.software;
        nlohmann::json software{{"mode", softwareModes[std::size_t(s.mode)]}};
        putOptional(software, "crf", s.crf);
        putOptional(software, "bitrateMbps", s.bitrateMbps);
        putOptional(software, "preset", s.preset);
        putOptional(software, "av1Speed", s.av1Speed);
        j["software"] = software;
    }
    return j;
}

UserPresetQuality readQuality(const nlohmann::json &j)
{
    requireObject(j);
    UserPresetQuality q;
    // Null is treated like a missing key, here and for the software part, so readList() is not
    // called on it.
    if (const auto it = j.find("hardware"); it != j.end() && !it->is_null()) {
        q.hardware = HardwareEngineSettings::normalize(
            withPath("/hardware", [&] { return FailableDecodable<HardwareEngineSetting>::readList(*it); }));
    }
    if (const auto it = j.find("software"); it != j.end() && !it->is_null()) {
        // Once the software part is present its mode is required, while its other fields may be
        // missing. A part left out stays unset, which make() tells apart from a present one when
        // it picks the downgrade default.
        q.software = withPath("/software", [&] {
            UserPresetSoftware s;
            s.mode = readMode<UserPresetSoftware::Mode>(*it, softwareModes);
            s.crf = optional<qint64>(*it, "crf");
            s.bitrateMbps = optional<double>(*it, "bitrateMbps");
            s.preset = optional<EncoderPreset>(*it, "preset");
            s.av1Speed = optional<qint64>(*it, "av1Speed");
            return s;
        });
    }
    return q;
}

} // namespace

void to_json(nlohmann::json &j, const UserPresetEntry &e)
{
    j = nlohmann::json::object();
    j["id"] = text(e.id);
    j["name"] = text(e.name);
    j["video"] = toJson(e.video);
    j["quality"] = toJson(e.quality);
    j["audio"] = {{"mode", audioModes[std::size_t(e.audio.mode)]}};
    putOptional(j["audio"], "bitrateKbps", e.audio.bitrateKbps);
    j["container"] = e.container;
    putOptional(j, "metadata", e.metadata);
    putOptional(j, "faststart", e.faststart);
    putOptional(j, "downgrade", e.downgrade);
    // Unlike the hardware list, an empty parameter list still writes its key, so only an unset one
    // is left out.
    if (e.extraParams)
        j["extraParams"] = texts(*e.extraParams);
    putOptional(j, "exportFolderName", e.exportFolderName);
}

void from_json(const nlohmann::json &j, UserPresetEntry &entry)
{
    requireObject(j);
    // Reading goes into a local entry, so an exception part way through leaves the caller's entry
    // untouched.
    UserPresetEntry e;
    e.id = required<QString>(j, "id");
    e.name = required<QString>(j, "name");
    // These three parts are required even though the structs have defaults for them.
    for (const char *key : {"video", "quality", "audio"}) {
        if (!j.contains(key))
            throw ReadError(pointerToken(key), "missing key");
    }
    e.video = withPath("/video", [&] { return readVideo(j.at("video")); });
    e.quality = withPath("/quality", [&] { return readQuality(j.at("quality")); });
    e.audio = withPath("/audio", [&] {
        UserPresetAudio a;
        a.mode = readMode<UserPresetAudio::Mode>(j.at("audio"), audioModes);
        a.bitrateKbps = optional<qint64>(j.at("audio"), "bitrateKbps");
        return a;
    });
    e.container = required<ExportFormat>(j, "container");
    e.metadata = optional<ExportMetadataMode>(j, "metadata");
    e.faststart = optional<bool>(j, "faststart");
    e.downgrade = optional<bool>(j, "downgrade");
    if (auto params = optional<QList<QString>>(j, "extraParams"))
        e.extraParams = QStringList(*params);
    e.exportFolderName = optional<QString>(j, "exportFolderName");
    entry = std::move(e);
}
