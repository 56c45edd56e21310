#pragma once

#include "Models/EncoderPreset.h"
#include "Models/Export/ExportAudioMode.h"
#include "Models/Export/ExportCodec.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/ExportProfile.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/HardwareEngineSetting.h"
#include "Models/Export/ProResProfile.h"
#include "Models/Export/RateControlMode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// A named, user-made set of export parameters. Identity is `id`; the fields
// from `format` to `preserveMetadata` mean what the like-named fields of
// SegmentExportSettings mean.
struct UserExportPreset {
    QString id; // "kadrel.user.<UUID>" for presets made here
    QString name;
    ExportFormat format = ExportFormat::mp4;
    std::optional<qint64> size; // output short edge; none keeps the source size
    std::optional<double> fps;  // none keeps the source rate
    ExportCodec codec = ExportCodec::follow;
    ExportAudioMode audioMode = ExportAudioMode::copy;
    std::optional<double> keyframeSeconds;
    ExportProfile profile = ExportProfile::auto_;
    EncoderPreset preset = EncoderPreset::medium;
    qint64 av1Speed = 8;
    ProResProfile proresProfile = ProResProfile::hq;
    RateControlMode rateControlMode = RateControlMode::crf;
    qint64 crf = 23;
    double bitrate = 8.0; // Mbit/s, for cbr
    HardwareEngine engine = HardwareEngines::local;
    QList<HardwareEngineSetting> hardwareEngines;
    bool useHardwareEncoder = false;
    bool downgradeEnabled = false;
    bool faststart = true;
    QStringList extraParams;
    bool preserveMetadata = true;
    std::optional<QString> exportFolderName; // the preset's own spec folder name

    // The first entry of `hardwareEngines` for `engine`, if any.
    std::optional<HardwareEngineSetting> selectedHardware() const;

    // All 23 fields; reals numerically.
    friend bool operator==(const UserExportPreset &, const UserExportPreset &) = default;
};

// Writing leaves out "size", "fps", "keyframeSeconds" and "exportFolderName"
// when none. Reading is strict: every other key is required with the right
// type and a known enumeration text; unknown keys are ignored.
void to_json(nlohmann::json &j, const UserExportPreset &preset);
void from_json(const nlohmann::json &j, UserExportPreset &preset);
