/*
 * Reads and writes a segment's export settings, treating bad values as survivable. fromJson pulls
 * its keys through a LenientReader, which hands out defaults and remembers failures in a mark.
 * That mark, looked at once all keys are read, decides whether the raw object is kept, and a kept
 * raw object in turn decides what toJson returns.
 */
#include "Models/Export/SegmentExportSettings.h"

#include "Models/Export/HardwareEngineSettings.h"
#include "Models/FailableDecodable.h"
#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

namespace {

// Reads keys leniently and remembers whether any present value was unreadable.
class LenientReader
{
public:
    explicit LenientReader(const nlohmann::json &object)
        : m_object(object)
    {
    }

    template <typename T>
    std::optional<T> optional(const char *key)
    {
        const auto it = m_object.find(key);
        // Absent and null are ordinary cases and leave the mark alone.
        if (it == m_object.end() || it->is_null())
            return std::nullopt;
        // A decoding failure becomes none plus a mark, so one bad value does not stop the keys
        // after it from being read.
        try {
            return JsonFields::decode<T>(*it);
        } catch (const std::exception &) {
            m_marked = true;
            return std::nullopt;
        }
    }

    template <typename T>
    T value(const char *key, T fallback)
    {
        if (auto v = optional<T>(key))
            return std::move(*v);
        // Reached for missing, null and unreadable values alike; only the unreadable one has also
        // set the mark.
        return fallback;
    }

    void mark() { m_marked = true; }
    bool isMarked() const { return m_marked; }

private:
    // A reference, not a copy: the JSON object must outlive the reader, as it does inside
    // fromJson.
    const nlohmann::json &m_object;
    bool m_marked = false;
};

} // namespace

// Returns a copy of the first entry for the engine, so changing the result does not change
// `hardwareEngines`.
std::optional<HardwareEngineSetting> SegmentExportSettings::selectedHardware() const
{
    for (const HardwareEngineSetting &setting : hardwareEngines) {
        if (setting.engine == engine)
            return setting;
    }
    return std::nullopt;
}

SegmentExportSettings SegmentExportSettings::fromJson(const nlohmann::json &json)
{
    // Runs outside the lenient reader, so this failure reaches the caller instead of becoming a
    // mark.
    JsonFields::requireObject(json);
    LenientReader in(json);
    SegmentExportSettings s;

    // Read before the type, whose meaning depends on it. A file without the key counts as layout
    // 1.
    s.paramVersion = in.value<qint64>("paramVersion", 1);

    // Read as plain text because ExportType's own from_json would turn an unknown text into
    // unknownPreset, losing both the text and the layout 1 case.
    const std::optional<QString> typeText = in.optional<QString>("type");
    s.unrecognizedPresetId = in.optional<QString>("unrecognizedPresetId");
    if (!typeText) {
        s.type = ExportType::custom;
    } else if (auto known = fromRawValue<ExportType>(*typeText)) {
        s.type = *known;
    } else if (s.paramVersion < 2) {
        // Layout 1 had free-form type texts; they meant a custom encode.
        s.type = ExportType::custom;
    } else {
        s.type = ExportType::unknownPreset;
        // An id already stored wins over the type text. With paramVersion 2, a type "x-preset"
        // gives unknownPreset and the id "x-preset"; with paramVersion 1 the same text gives
        // custom. Once saved, the type reads "unknown-preset" and the id carries the old text.
        if (!s.unrecognizedPresetId)
            s.unrecognizedPresetId = typeText;
    }

    s.format = in.optional<ExportFormat>("format");
    s.size = in.optional<qint64>("size");
    s.fps = in.optional<double>("fps");
    s.codec = in.value("codec", ExportCodec::follow);
    s.audioMode = in.value("audioMode", ExportAudioMode::copy);
    s.keyframeSeconds = in.optional<double>("keyframeSeconds");
    s.profile = in.value("profile", ExportProfile::auto_);
    s.preset = in.optional<EncoderPreset>("preset");
    s.av1Speed = in.value<qint64>("av1Speed", 8);
    s.proresProfile = in.value("proresProfile", ProResProfile::hq);
    s.rateControlMode = in.optional<RateControlMode>("rateControlMode");
    s.crf = in.optional<qint64>("crf");
    s.bitrate = in.optional<double>("bitrate");
    s.engine = in.value("engine", HardwareEngines::local);
    s.presetId = in.optional<QString>("presetId");
    s.presetNameSnapshot = in.optional<QString>("presetNameSnapshot");
    s.resolvedSnapshots = in.optional<ResolvedExportSnapshots>("resolvedSnapshots");
    s.useHardwareEncoder = in.value("useHardwareEncoder", false);
    s.downgradeEnabled = in.value("downgradeEnabled", false);
    s.faststart = in.value("faststart", true);
    s.extraParams = in.value<QStringList>("extraParams", {});
    s.preserveMetadata = in.value("preserveMetadata", true);

    // Broken entries of the list are dropped without keeping the raw object;
    // a value that is not a list at all is kept raw like any unreadable value.
    const auto engines = json.find("hardwareEngines");
    // Handled apart from the reader, where one failure would discard the entire list and mark the
    // object.
    if (engines != json.end() && !engines->is_null()) {
        if (engines->is_array())
            s.hardwareEngines = HardwareEngineSettings::normalize(FailableDecodable<HardwareEngineSetting>::readList(*engines));
        else
            in.mark();
    }

    // Has to follow the last key, since the reads above can still set the mark. The fields that
    // were readable stay filled in beside the raw object.
    if (in.isMarked())
        s.preservedRawSettings = PreservedJson(json);
    return s;
}

nlohmann::json SegmentExportSettings::toJson() const
{
    // While the raw object is held the fields are not written, so a changed field reaches the file
    // only after `preservedRawSettings` is reset.
    if (preservedRawSettings)
        return preservedRawSettings->value();

    nlohmann::json j = nlohmann::json::object();
    j["type"] = type;
    JsonFields::putOptional(j, "format", format);
    JsonFields::putOptional(j, "size", size);
    JsonFields::putOptional(j, "fps", fps);
    j["codec"] = codec;
    j["audioMode"] = audioMode;
    JsonFields::putOptional(j, "keyframeSeconds", keyframeSeconds);
    j["profile"] = profile;
    JsonFields::putOptional(j, "preset", preset);
    j["av1Speed"] = av1Speed;
    j["proresProfile"] = proresProfile;
    JsonFields::putOptional(j, "rateControlMode", rateControlMode);
    JsonFields::putOptional(j, "crf", crf);
    JsonFields::putOptional(j, "bitrate", bitrate);
    j["engine"] = engine;
    j["hardwareEngines"] = JsonFields::array(hardwareEngines);
    JsonFields::putOptional(j, "presetId", presetId);
    JsonFields::putOptional(j, "unrecognizedPresetId", unrecognizedPresetId);
    JsonFields::putOptional(j, "presetNameSnapshot", presetNameSnapshot);
    JsonFields::putOptional(j, "resolvedSnapshots", resolvedSnapshots);
    j["useHardwareEncoder"] = useHardwareEncoder;
    j["downgradeEnabled"] = downgradeEnabled;
    j["faststart"] = faststart;
    j["extraParams"] = JsonFields::texts(extraParams);
    j["preserveMetadata"] = preserveMetadata;
    j["paramVersion"] = paramVersion;
    return j;
}

void from_json(const nlohmann::json &j, SegmentExportSettings &settings)
{
    settings = SegmentExportSettings::fromJson(j);
}
