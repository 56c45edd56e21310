/*
 * Holds the built-in export presets in one private table and answers lookups from it. make() fills
 * each entry's parameters and links its texts, and entries() builds the table once. Lookups by id
 * go through entry(), whose null result each caller turns into its own answer for an unknown id.
 * specs() keeps a second static list of the parameters alone, copied from the table in the same
 * order.
 */
#include "Models/Export/ExportPresetCatalog.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Localization/L10nKeys/Segment.h"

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
        // Only the value belonging to the mode is copied, so the other stays unset even if the
        // caller passed both. Bitrate mode with 3.0 gives four entries of 3.0 Mbps, none with a
        // quality.
        if (mode == HardwareControlMode::quality)
            s.quality = quality;
        else
            s.bitrateMbps = bitrateMbps;
        out.append(s);
    }
    return out;
}

namespace {

// One built-in preset: its parameters and the texts that name it.
struct Entry {
    ExportPresetSpec spec;
    // The texts are held as pointers to key constants defined elsewhere, which must outlive the
    // table.
    const L10nKey *name;
    const L10nKey *sceneTitle;
    const L10nKey *sceneSubtitle;
};

Entry make(const char *id, qint64 edge, QList<HardwareEngineSetting> hardware, qint64 crf, EncoderPreset preset,
           qint64 av1Speed, ExportAudioMode audio, const L10nKey &name, const L10nKey &sceneTitle,
           const L10nKey &sceneSubtitle)
{
    ExportPresetSpec s;
    s.presetID = QString::fromLatin1(id);
    s.targetShortEdge = edge;
    s.hardware = std::move(hardware);
    // Filled by position, so the order must match the members of SoftwareSpec. The empty third
    // value is the bit rate, which CRF mode doesn't use.
    s.software = {RateControlMode::crf, crf, std::nullopt, preset, av1Speed};
    s.audioMode = audio;
    // From here on the values are the same for every built-in preset; one that needs another
    // container or codec needs a new parameter here.
    s.container = ExportFormat::mp4;
    s.faststart = true;
    s.downgrade = true;
    s.codec = ExportCodec::follow;
    s.proresProfile = ProResProfile::hq;
    return {std::move(s), &name, &sceneTitle, &sceneSubtitle};
}

// The one table of built-in presets: every list, name and scene tile reads it.
// Function-local: built once, safely, on first use, after the key constants
// (globals of another file) exist.
const QList<Entry> &entries()
{
    static const QList<Entry> all = [] {
        using M = HardwareControlMode;
        namespace S = L10nKeys::Segment;
        namespace P = L10nKeys::ExportParams;
        return QList<Entry>{
            make("kadrel.builtin.p01", 720, hardwareEntries(M::bitrate, std::nullopt, 3.0), 26, EncoderPreset::fast, 8,
                 ExportAudioMode::aac128, S::exportPresetShare720, P::sceneP01Title, P::sceneP01Subtitle),
            make("kadrel.builtin.p02", 1080, hardwareEntries(M::bitrate, std::nullopt, 6.0), 24, EncoderPreset::fast, 8,
                 ExportAudioMode::aac192, S::exportPresetSocial1080, P::sceneP02Title, P::sceneP02Subtitle),
            make("kadrel.builtin.p03", 1080, hardwareEntries(M::quality, 60, std::nullopt), 20, EncoderPreset::medium, 6,
                 ExportAudioMode::copy, S::exportPresetWeb1080, P::sceneP03Title, P::sceneP03Subtitle),
            make("kadrel.builtin.p04", 2160, hardwareEntries(M::quality, 70, std::nullopt), 20, EncoderPreset::medium, 6,
                 ExportAudioMode::copy, S::exportPresetUHD2160, P::sceneP04Title, P::sceneP04Subtitle),
        };
    }();
    return all;
}

// A linear scan by exact id. The pointer stays valid because the table is static and never
// modified; null means the id is unknown.
const Entry *entry(const QString &presetID)
{
    for (const Entry &e : entries()) {
        if (e.spec.presetID == presetID)
            return &e;
    }
    return nullptr;
}

} // namespace

const QList<ExportPresetSpec> &specs()
{
    static const QList<ExportPresetSpec> all = [] {
        QList<ExportPresetSpec> out;
        for (const Entry &e : entries())
            out.append(e.spec);
        return out;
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
    const Entry *e = entry(presetID);
    return e ? std::optional(e->spec) : std::nullopt;
}

QString name(const QString &presetID)
{
    const Entry *e = entry(presetID);
    // An id that is no longer in the table still gets a displayable text, where spec() and the
    // scene lookups return none.
    return L10n::text(e ? *e->name : L10nKeys::Segment::exportLostPreset);
}

std::optional<L10nKey> sceneTitle(const QString &presetID)
{
    const Entry *e = entry(presetID);
    return e ? std::optional(*e->sceneTitle) : std::nullopt;
}

std::optional<L10nKey> sceneSubtitle(const QString &presetID)
{
    const Entry *e = entry(presetID);
    return e ? std::optional(*e->sceneSubtitle) : std::nullopt;
}

// The limit is tested before adding, so a very large CRF can't overflow. A CRF of 20 becomes 22
// for hevc and 32 for av1; for hevc, 49 gives 51 and so does anything above.
qint64 adjustedCRF(qint64 crf, ResolvedVideoCodec codec)
{
    switch (codec) {
    case ResolvedVideoCodec::hevc: return crf > 49 ? 51 : crf + 2;
    case ResolvedVideoCodec::av1: return crf > 51 ? 63 : crf + 12;
    case ResolvedVideoCodec::h264:
    case ResolvedVideoCodec::prores: return crf;
    }
    return crf;
}

} // namespace ExportPresetCatalog
