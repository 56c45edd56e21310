#pragma once

#include "Models/EncoderPreset.h"
#include "Models/Export/ExportCodec.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/ExportMetadataMode.h"
#include "Models/Export/ExportProfile.h"
#include "Models/Export/HardwareEngineSetting.h"
#include "Models/Export/ProResProfile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One preset as the exchange file carries it: nested video, quality and audio
// parts, many of them optional and defaulted when read. The parts exist only
// as pieces of an entry, so they live with it.

struct UserPresetSize {
    enum class Mode { source, shortEdge };
    Mode mode = Mode::source;
    std::optional<qint64> value; // pixels of the short edge

    friend bool operator==(const UserPresetSize &, const UserPresetSize &) = default;
};

struct UserPresetFPS {
    enum class Mode { source, value };
    Mode mode = Mode::source;
    std::optional<double> value;

    friend bool operator==(const UserPresetFPS &, const UserPresetFPS &) = default;
};

struct UserPresetVideo {
    ExportCodec codec = ExportCodec::follow;
    UserPresetSize size;
    UserPresetFPS fps;
    std::optional<ExportProfile> profile;
    std::optional<ProResProfile> proresProfile;
    std::optional<double> keyframeSeconds;

    friend bool operator==(const UserPresetVideo &, const UserPresetVideo &) = default;
};

struct UserPresetSoftware {
    enum class Mode { crf, bitrate };
    Mode mode = Mode::crf;
    std::optional<qint64> crf;
    std::optional<double> bitrateMbps;
    std::optional<EncoderPreset> preset;
    std::optional<qint64> av1Speed;

    friend bool operator==(const UserPresetSoftware &, const UserPresetSoftware &) = default;
};

struct UserPresetQuality {
    // Read element by element (unreadable entries dropped) and normalised;
    // always present after reading, written only when not empty.
    QList<HardwareEngineSetting> hardware;
    std::optional<UserPresetSoftware> software;

    friend bool operator==(const UserPresetQuality &, const UserPresetQuality &) = default;
};

struct UserPresetAudio {
    enum class Mode { copy, aac };
    Mode mode = Mode::copy;
    std::optional<qint64> bitrateKbps;

    friend bool operator==(const UserPresetAudio &, const UserPresetAudio &) = default;
};

struct UserPresetEntry {
    QString id;
    QString name;
    UserPresetVideo video;
    UserPresetQuality quality;
    UserPresetAudio audio;
    ExportFormat container = ExportFormat::mp4;
    std::optional<ExportMetadataMode> metadata;
    std::optional<bool> faststart;
    std::optional<bool> downgrade;
    std::optional<QStringList> extraParams;
    std::optional<QString> exportFolderName;

    friend bool operator==(const UserPresetEntry &, const UserPresetEntry &) = default;
};

// Absent optionals are not written. Reading requires the keys the format
// requires; a present optional must have the right type (null counts as absent).
void to_json(nlohmann::json &j, const UserPresetEntry &entry);
void from_json(const nlohmann::json &j, UserPresetEntry &entry);
