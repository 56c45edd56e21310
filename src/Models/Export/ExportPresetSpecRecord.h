/*
 * Describes one built-in export preset as a plain value that can be copied and compared member by
 * member. Hardware and software settings sit side by side, so one record serves either kind of
 * encoder.
 */
#pragma once

#include "Models/EncoderPreset.h"
#include "Models/Export/ExportAudioMode.h"
#include "Models/Export/ExportCodec.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/HardwareEngineSetting.h"
#include "Models/Export/ProResProfile.h"
#include "Models/Export/RateControlMode.h"

#include <QList>
#include <QString>

#include <optional>

// `ExportPresetSpec`: one built-in export preset. Its display name is an interface text looked up
// by id; the record holds none.
struct ExportPresetSpec {
    // An aggregate that the catalog fills by position, so reordering these members changes what
    // its values mean.
    struct SoftwareSpec {
        RateControlMode mode = RateControlMode::crf;
        // Both rate values are optional since the mode decides which one counts; the catalog's
        // presets set the CRF and leave the bit rate empty.
        std::optional<qint64> crf;         // before the per-codec shift
        std::optional<double> bitrateMbps; // for cbr
        EncoderPreset preset = EncoderPreset::medium;
        qint64 av1Speed = 8;

        friend bool operator==(const SoftwareSpec &, const SoftwareSpec &) = default;
    };

    QString presetID;
    std::optional<qint64> targetShortEdge;
    QList<HardwareEngineSetting> hardware;
    SoftwareSpec software;
    ExportAudioMode audioMode = ExportAudioMode::copy;
    ExportFormat container = ExportFormat::mp4;
    bool faststart = true;
    bool downgrade = true;
    ExportCodec codec = ExportCodec::follow;
    ProResProfile proresProfile = ProResProfile::hq;

    // Both accessors return a reference to the same member, so the record must outlive the use of
    // the result.
    const QString &id() const { return presetID; }
    const QString &stableID() const { return presetID; }

    friend bool operator==(const ExportPresetSpec &, const ExportPresetSpec &) = default;
};
