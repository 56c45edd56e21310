/*
 * Converts an export preset to and from JSON and finds the hardware setting that belongs to its
 * chosen engine. The two conversions mirror each other key by key, so a member added to one needs
 * the same key in the other. Size, fps, keyframeSeconds and exportFolderName pass through the
 * optional helpers in both directions; the rest are read as required.
 */
#include "Models/UserExportPreset.h"

#include "Models/JsonFields.h"

// The first entry whose engine equals the preset's wins, so a later duplicate has no effect. An
// empty list, or one without that engine, gives none.
std::optional<HardwareEngineSetting> UserExportPreset::selectedHardware() const
{
    for (const auto &setting : hardwareEngines) {
        if (setting.engine == engine)
            return setting;
    }
    return std::nullopt;
}

void to_json(nlohmann::json &j, const UserExportPreset &p)
{
    // Starting from a fresh object drops whatever `j` held before, so no stale key can survive
    // beside the new ones.
    j = nlohmann::json::object();
    j["id"] = JsonFields::text(p.id);
    j["name"] = JsonFields::text(p.name);
    j["format"] = p.format;
    JsonFields::putOptional(j, "size", p.size);
    JsonFields::putOptional(j, "fps", p.fps);
    j["codec"] = p.codec;
    j["audioMode"] = p.audioMode;
    JsonFields::putOptional(j, "keyframeSeconds", p.keyframeSeconds);
    j["profile"] = p.profile;
    j["preset"] = p.preset;
    j["av1Speed"] = p.av1Speed;
    j["proresProfile"] = p.proresProfile;
    j["rateControlMode"] = p.rateControlMode;
    j["crf"] = p.crf;
    j["bitrate"] = p.bitrate;
    j["engine"] = p.engine;
    j["hardwareEngines"] = JsonFields::array(p.hardwareEngines);
    j["useHardwareEncoder"] = p.useHardwareEncoder;
    j["downgradeEnabled"] = p.downgradeEnabled;
    j["faststart"] = p.faststart;
    j["extraParams"] = JsonFields::texts(p.extraParams);
    j["preserveMetadata"] = p.preserveMetadata;
    JsonFields::putOptional(j, "exportFolderName", p.exportFolderName);
}

void from_json(const nlohmann::json &j, UserExportPreset &preset)
{
    using namespace JsonFields;
    // Reads go into a local that replaces the target only at the end, so if one of them throws,
    // the caller's preset keeps its old values.
    UserExportPreset p;
    p.id = required<QString>(j, "id");
    p.name = required<QString>(j, "name");
    p.format = required<ExportFormat>(j, "format");
    p.size = optional<qint64>(j, "size");
    p.fps = optional<double>(j, "fps");
    p.codec = required<ExportCodec>(j, "codec");
    p.audioMode = required<ExportAudioMode>(j, "audioMode");
    p.keyframeSeconds = optional<double>(j, "keyframeSeconds");
    p.profile = required<ExportProfile>(j, "profile");
    p.preset = required<EncoderPreset>(j, "preset");
    p.av1Speed = required<qint64>(j, "av1Speed");
    p.proresProfile = required<ProResProfile>(j, "proresProfile");
    p.rateControlMode = required<RateControlMode>(j, "rateControlMode");
    p.crf = required<qint64>(j, "crf");
    p.bitrate = required<double>(j, "bitrate");
    p.engine = required<HardwareEngine>(j, "engine");
    p.hardwareEngines = required<QList<HardwareEngineSetting>>(j, "hardwareEngines");
    p.useHardwareEncoder = required<bool>(j, "useHardwareEncoder");
    p.downgradeEnabled = required<bool>(j, "downgradeEnabled");
    p.faststart = required<bool>(j, "faststart");
    p.extraParams = QStringList(required<QList<QString>>(j, "extraParams"));
    p.preserveMetadata = required<bool>(j, "preserveMetadata");
    p.exportFolderName = optional<QString>(j, "exportFolderName");
    preset = std::move(p);
}
