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
#include "Models/Export/ResolvedExportSnapshots.h"
#include "Models/ExportType.h"
#include "Models/PreservedJson.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// A segment's export mark with its settings, as stored in the project file.
//
// Reading is lenient so that a file written by another version never loses a
// segment: a missing, null or unreadable value takes its default. When a value
// was present but could not be read, the whole stored object is kept in
// `preservedRawSettings` and written back exactly as it was read, so nothing
// the user had is lost by merely opening and saving the project.
struct SegmentExportSettings {
    ExportType type = ExportType::custom;
    std::optional<ExportFormat> format;
    std::optional<qint64> size;              // target short edge in pixels
    std::optional<double> fps;
    ExportCodec codec = ExportCodec::follow;
    ExportAudioMode audioMode = ExportAudioMode::copy;
    std::optional<double> keyframeSeconds;
    ExportProfile profile = ExportProfile::auto_;
    std::optional<EncoderPreset> preset;
    qint64 av1Speed = 8;
    ProResProfile proresProfile = ProResProfile::hq;
    std::optional<RateControlMode> rateControlMode;
    std::optional<qint64> crf;
    std::optional<double> bitrate;           // Mbps, for cbr
    HardwareEngine engine = HardwareEngines::local;
    QList<HardwareEngineSetting> hardwareEngines;
    std::optional<QString> presetId;
    std::optional<QString> unrecognizedPresetId;
    std::optional<QString> presetNameSnapshot;
    std::optional<ResolvedExportSnapshots> resolvedSnapshots;
    // The whole stored object, kept only when reading met an unreadable value.
    std::optional<PreservedJson> preservedRawSettings;
    bool useHardwareEncoder = false;
    bool downgradeEnabled = false;
    bool faststart = true;
    QStringList extraParams;
    bool preserveMetadata = true;
    qint64 paramVersion = 1;

    // The entry of `hardwareEngines` for `engine`, if any.
    std::optional<HardwareEngineSetting> selectedHardware() const;

    // All 27 fields; numbers compare numerically, so a NaN is never equal.
    friend bool operator==(const SegmentExportSettings &, const SegmentExportSettings &) = default;

    // Throws JsonFields::ReadError only when `json` is not an object.
    static SegmentExportSettings fromJson(const nlohmann::json &json);
    nlohmann::json toJson() const;
};

void from_json(const nlohmann::json &j, SegmentExportSettings &settings);
