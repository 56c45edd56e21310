#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Export/ExportPresetSpecRecord.h"
#include "Models/Export/ResolvedVideoCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The built-in export presets, in the order every list shows them: the one
// table that writes their ids, parameters, names and scene tiles.
namespace ExportPresetCatalog {


// Built once on first use (thread-safe) and never changed.
const QList<ExportPresetSpec> &specs();

// Their ids, in the same order.
QStringList presetIDs();

// The preset with exactly this id (case-sensitive, untrimmed); none is a lost preset.
std::optional<ExportPresetSpec> spec(const QString &presetID);
// The display name of the preset with exactly this id; the lost-preset text for any other.
QString name(const QString &presetID);
// The title and subtitle of its tile in the export sheet's scene strip; none for any other id.
std::optional<L10nKey> sceneTitle(const QString &presetID);
std::optional<L10nKey> sceneSubtitle(const QString &presetID);

// Four entries, one per engine (videotoolbox, which is VA-API here, nvenc, qsv,
// amf), all in `mode`; quality mode carries only the quality, bitrate mode only
// the bit rate.
QList<HardwareEngineSetting> hardwareEntries(HardwareControlMode mode, std::optional<qint64> quality,
                                             std::optional<double> bitrateMbps);

// A preset's CRF shifted for the codec that will encode: hevc +2 (at most 51),
// av1 +12 (at most 63), h264 and prores unchanged.
qint64 adjustedCRF(qint64 crf, ResolvedVideoCodec codec);

} // namespace ExportPresetCatalog
