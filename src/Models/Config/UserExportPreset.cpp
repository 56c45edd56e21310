/*
 * Converts a user-made export preset to and from JSON and finds the hardware settings for its
 * chosen engine. The keys are listed twice, in to_json and in the field table of from_json, so a
 * new field has to be added to both under the same key. Optional fields must match as well: what
 * putOptional may leave out has to be read with optionalField.
 */
#include "Models/Config/UserExportPreset.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

std::optional<HardwareEngineSetting> UserExportPreset::selectedHardware() const
{
    // The first match in list order wins, so a second entry for the same engine is never returned.
    // The result is a copy; changing it does not change the preset.
    for (const auto &setting : hardwareEngines) {
        if (setting.engine == engine)
            return setting;
    }
    // Also the result for a default preset, whose list is empty.
    return std::nullopt;
}

void to_json(nlohmann::json &j, const UserExportPreset &p)
{
    // Starting from an empty object matters for the optional keys: an old "size" in the target
    // would otherwise survive when the preset has none.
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
    using R = UserExportPreset;
    // A preset the user made is read strictly: every key but the optional
    // ones must be there with its JSON type.
    static const FieldTable<R> fields{
        requiredField("id", &R::id),
        requiredField("name", &R::name),
        requiredField("format", &R::format),
        optionalField("size", &R::size),
        optionalField("fps", &R::fps),
        requiredField("codec", &R::codec),
        requiredField("audioMode", &R::audioMode),
        optionalField("keyframeSeconds", &R::keyframeSeconds),
        requiredField("profile", &R::profile),
        requiredField("preset", &R::preset),
        requiredField("av1Speed", &R::av1Speed),
        requiredField("proresProfile", &R::proresProfile),
        requiredField("rateControlMode", &R::rateControlMode),
        requiredField("crf", &R::crf),
        requiredField("bitrate", &R::bitrate),
        requiredField("engine", &R::engine),
        requiredField("hardwareEngines", &R::hardwareEngines),
        requiredField("useHardwareEncoder", &R::useHardwareEncoder),
        requiredField("downgradeEnabled", &R::downgradeEnabled),
        requiredField("faststart", &R::faststart),
        requiredField("extraParams", &R::extraParams),
        requiredField("preserveMetadata", &R::preserveMetadata),
        optionalField("exportFolderName", &R::exportFolderName),
    };
    // Assigned as a whole once reading is done, so a read that throws leaves the caller's preset
    // as it was.
    preset = readRecord(j, fields);
}
