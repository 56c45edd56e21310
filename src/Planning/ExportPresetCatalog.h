#pragma once

#include "Models/Export/ExportPresetSpecRecord.h"
#include "Models/Export/ResolvedVideoCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The four built-in export presets, in the order every list shows them.
namespace ExportPresetCatalog {

// Built once on first use (thread-safe) and never changed.
const QList<ExportPresetSpec> &specs();

// "kadrel.builtin.p01" … "kadrel.builtin.p04".
QStringList presetIDs();

// The preset with exactly this id (case-sensitive, untrimmed); none is a lost preset.
std::optional<ExportPresetSpec> spec(const QString &presetID);

// Four entries, one per engine (videotoolbox, nvenc, qsv, amf), all in `mode`;
// quality mode carries only the quality, bitrate mode only the bit rate.
QList<HardwareEngineSetting> hardwareEntries(HardwareControlMode mode, std::optional<qint64> quality,
                                             std::optional<double> bitrateMbps);

// A preset's CRF shifted for the codec that will encode: hevc +2 (at most 51),
// av1 +12 (at most 63), h264 and prores unchanged.
qint64 adjustedCRF(qint64 crf, ResolvedVideoCodec codec);

} // namespace ExportPresetCatalog
