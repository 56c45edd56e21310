/*
 * Holds the built-in export presets as a fixed table, with lookup by id and a CRF shift per codec.
 * specs() builds the table once through make, which takes the values that differ between presets
 * and fills in the shared ones itself. presetIDs() and spec() walk that same table, so its order
 * is the order of the ids, and a new entry reaches both without further changes.
 */
#include "Planning/ExportPresetCatalog.h"

namespace ExportPresetCatalog {

QList<HardwareEngineSetting> hardwareEntries(HardwareControlMode mode, std::optional<qint64> quality,
                                             std::optional<double> bitrateMbps)
{
    QList<HardwareEngineSetting> out;
    for (HardwareEngine engine : {HardwareEngine::videotoolbox, HardwareEngine::nvenc, HardwareEngine::qsv,
                                  HardwareEngine::amf}) {
        HardwareEngineSetting s;
        s.engine = engine;
        s.mode = mode;
        // Only the value that belongs to the mode is copied; an argument for the other mode is
        // ignored.
        if (mode == HardwareControlMode::quality)
            s.quality = quality;
        else
            s.bitrateMbps = bitrateMbps;
        out.append(s);
    }
    return out;
}

namespace {

ExportPresetSpec make(const char *id, qint64 edge, QList<HardwareEngineSetting> hardware, qint64 crf,
                      EncoderPreset preset, qint64 av1Speed, ExportAudioMode audio)
{
    ExportPresetSpec s;
    // The id is read as Latin-1, so ids in the table must keep to that character set.
    s.presetID = QString::fromLatin1(id);
    s.targetShortEdge = edge;
    s.hardware = std::move(hardware);
    s.software = {RateControlMode::crf, crf, std::nullopt, preset, av1Speed};
    s.audioMode = audio;
    s.container = ExportFormat::mp4;
    s.faststart = true;
    s.downgrade = true;
    s.codec = ExportCodec::follow;
    s.proresProfile = ProResProfile::hq;
    return s;
}

} // namespace

const QList<ExportPresetSpec> &specs()
{
    // A function-local static: built once, safely, on first use.
    static const QList<ExportPresetSpec> all = [] {
        using M = HardwareControlMode;
        // The first two presets steer hardware by bit rate (3 and 6 Mbps), the last two by quality
        // (60 and 70). Each also carries a CRF for software encoding.
        return QList<ExportPresetSpec>{
            make("kadrel.builtin.p01", 720, hardwareEntries(M::bitrate, std::nullopt, 3.0), 26, EncoderPreset::fast, 8,
                 ExportAudioMode::aac128),
            make("kadrel.builtin.p02", 1080, hardwareEntries(M::bitrate, std::nullopt, 6.0), 24, EncoderPreset::fast, 8,
                 ExportAudioMode::aac192),
            make("kadrel.builtin.p03", 1080, hardwareEntries(M::quality, 60, std::nullopt), 20, EncoderPreset::medium, 6,
                 ExportAudioMode::copy),
            make("kadrel.builtin.p04", 2160, hardwareEntries(M::quality, 70, std::nullopt), 20, EncoderPreset::medium, 6,
                 ExportAudioMode::copy),
        };
    }();
    return all;
}

QStringList presetIDs()
{
    QStringList ids;
    for (const auto &s : specs())
        ids.append(s.presetID);
    return ids;
}

std::optional<ExportPresetSpec> spec(const QString &presetID)
{
    for (const auto &s : specs()) {
        if (s.presetID == presetID)
            return s;
    }
    return std::nullopt;
}

qint64 adjustedCRF(qint64 crf, ResolvedVideoCodec codec)
{
    switch (codec) {
    // The limit is tested before adding, so a huge value cannot overflow: 49 gives 51, and 50 or
    // more stays at 51. For AV1, 51 gives 63 and so does anything above.
    case ResolvedVideoCodec::hevc: return crf > 49 ? 51 : crf + 2;
    case ResolvedVideoCodec::av1: return crf > 51 ? 63 : crf + 12;
    case ResolvedVideoCodec::h264:
    case ResolvedVideoCodec::prores: return crf;
    }
    // Reached only when the codec holds a value outside the enum; the CRF then passes through
    // unchanged.
    return crf;
}

} // namespace ExportPresetCatalog
