/*
 * Moves user presets to and from exchange files. Export runs each preset through makeEntry(),
 * wraps the entries in a UserPresetDocument and encodes it; write() adds the current time and
 * saves the bytes. Import runs the other way in decode(): parse, check version and kind, then
 * make() and validate() for each entry. Failures that these steps recognise leave as
 * UserPresetTransferError. The functions keep no shared preset state, so joining imported presets
 * with existing ones, with uniqueName() for the names, is up to the caller.
 */
#include "Planning/UserPresetTransfer.h"

#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Models/JsonFields.h"
#include "Planning/ExportDirectoryNameValidator.h"

#include <QRegularExpression>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace UserPresetTransfer {

namespace {

// Trims white space and line breaks, as the exchange format defines it.
QString trimmed(const QString &text)
{
    return text.trimmed();
}

bool inRange(double value, double low, double high)
{
    // Written so that NaN is never in range.
    return value >= low && value <= high;
}

// Throws at the first value out of range, naming the preset by its trimmed name. decode() calls it
// after make(), so defaults are already filled in and the name is already trimmed; encode() does
// not call it.
void validate(const UserExportPreset &preset)
{
    const auto invalid = [&] { return UserPresetTransferError::invalidPreset(trimmed(preset.name)); };
    if (preset.name.isEmpty())
        throw invalid();
    if (preset.size && !(*preset.size >= 360 && *preset.size <= 7680))
        throw invalid();
    if (preset.fps && !inRange(*preset.fps, 1, 120))
        throw invalid();
    // The AV1 scale reaches further: a crf of 55 passes for av1 and fails for every other codec.
    const qint64 maxCRF = preset.codec == ExportCodec::av1 ? 63 : 51;
    if (!(preset.crf >= 0 && preset.crf <= maxCRF))
        throw invalid();
    // The bitrate is checked in crf mode too, and av1Speed for every codec, so an unused value out
    // of range still rejects the preset.
    if (!inRange(preset.bitrate, 0.1, 800))
        throw invalid();
    if (!(preset.av1Speed >= 0 && preset.av1Speed <= 13))
        throw invalid();
    for (const QString &param : preset.extraParams) {
        if (trimmed(param).isEmpty())
            throw invalid();
    }
    // make() sets the flag from the list itself, so a preset fresh from make() cannot fail here.
    if (preset.useHardwareEncoder && preset.hardwareEngines.isEmpty())
        throw invalid();
}

} // namespace

QString makeUserPresetId()
{
    return QStringLiteral("kadrel.user.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Everything the preset states is written out, including values equal to the reader's defaults,
// except the rate control value not in use, unused hardware engines and the engine itself.
UserPresetEntry makeEntry(const UserExportPreset &p)
{
    UserPresetEntry e;
    e.id = p.id;
    e.name = p.name;
    e.video.codec = p.codec;
    e.video.size = p.size ? UserPresetSize{UserPresetSize::Mode::shortEdge, p.size}
                          : UserPresetSize{UserPresetSize::Mode::source, std::nullopt};
    e.video.fps = p.fps ? UserPresetFPS{UserPresetFPS::Mode::value, p.fps}
                        : UserPresetFPS{UserPresetFPS::Mode::source, std::nullopt};
    e.video.profile = p.profile;
    e.video.proresProfile = p.proresProfile;
    e.video.keyframeSeconds = p.keyframeSeconds;
    // The reader takes an entry that lists hardware engines for a preset that
    // encodes with them: a software preset lists none, though the editor
    // keeps the settings it would use if switched over.
    if (p.useHardwareEncoder)
        e.quality.hardware = p.hardwareEngines;
    UserPresetSoftware software;
    // Only the value of the active mode is written. A cbr preset's crf is not in the file and
    // comes back from make() as 23; a crf preset's bitrate comes back as 8.0.
    if (p.rateControlMode == RateControlMode::cbr) {
        software.mode = UserPresetSoftware::Mode::bitrate;
        software.bitrateMbps = p.bitrate;
    } else {
        software.mode = UserPresetSoftware::Mode::crf;
        software.crf = p.crf;
    }
    software.preset = p.preset;
    software.av1Speed = p.av1Speed;
    e.quality.software = software;
    if (const auto kbps = aacBitrateKbps(p.audioMode))
        e.audio = {UserPresetAudio::Mode::aac, qint64(*kbps)};
    else
        e.audio = {UserPresetAudio::Mode::copy, std::nullopt};
    e.container = p.format;
    e.metadata = p.preserveMetadata ? ExportMetadataMode::preserve : ExportMetadataMode::strip;
    e.faststart = p.faststart;
    e.downgrade = p.downgradeEnabled;
    e.extraParams = p.extraParams;
    e.exportFolderName = p.exportFolderName;
    return e;
}

// Reverses makeEntry() and fills in defaults for what the entry leaves out. It does not check
// ranges, so validate() must follow before the preset is used.
UserExportPreset make(const UserPresetEntry &e)
{
    UserExportPreset p;
    p.id = trimmed(e.id);
    // Only a blank id is replaced. Other ids are kept and are not compared with each other or with
    // presets the user already has.
    if (p.id.isEmpty())
        p.id = makeUserPresetId();
    p.name = trimmed(e.name);
    p.format = e.container;
    // A value is taken only when the mode asks for it, and shortEdge without a value falls back to
    // the source size. The frame rate follows the same rule.
    p.size = e.video.size.mode == UserPresetSize::Mode::shortEdge ? e.video.size.value : std::nullopt;
    p.fps = e.video.fps.mode == UserPresetFPS::Mode::value ? e.video.fps.value : std::nullopt;
    p.codec = e.video.codec;
    // The preset knows three AAC rates, so any other one, such as 160, and a missing one become
    // 192.
    if (e.audio.mode == UserPresetAudio::Mode::copy)
        p.audioMode = ExportAudioMode::copy;
    else if (e.audio.bitrateKbps == 128)
        p.audioMode = ExportAudioMode::aac128;
    else if (e.audio.bitrateKbps == 256)
        p.audioMode = ExportAudioMode::aac256;
    else
        p.audioMode = ExportAudioMode::aac192;
    p.keyframeSeconds = e.video.keyframeSeconds;
    p.profile = e.video.profile.value_or(ExportProfile::auto_);
    p.proresProfile = e.video.proresProfile.value_or(ProResProfile::hq);
    const auto &software = e.quality.software;
    p.rateControlMode = software && software->mode == UserPresetSoftware::Mode::bitrate ? RateControlMode::cbr
                                                                                        : RateControlMode::crf;
    p.crf = software && software->crf ? *software->crf : 23;
    p.bitrate = software && software->bitrateMbps ? *software->bitrateMbps : 8.0;
    p.preset = software && software->preset ? *software->preset : EncoderPreset::medium;
    p.av1Speed = software && software->av1Speed ? *software->av1Speed : 8;
    // Presets travel between machines: the engine is always this machine's own.
    p.engine = HardwareEngines::local;
    p.hardwareEngines = e.quality.hardware;
    p.useHardwareEncoder = !p.hardwareEngines.isEmpty();
    // If the entry does not state it, downgrading is on exactly when the entry has a software
    // part.
    p.downgradeEnabled = e.downgrade.value_or(software.has_value());
    p.faststart = e.faststart.value_or(true);
    p.extraParams = e.extraParams.value_or(QStringList());
    // Only an explicit strip turns this off; an entry without the field keeps metadata.
    p.preserveMetadata = e.metadata != ExportMetadataMode::strip;
    // A folder name that fails the check is dropped and the preset still imports, unlike a value
    // out of range, which fails in validate().
    if (e.exportFolderName) {
        const auto name = ExportDirectoryNameValidator::normalizedInput(*e.exportFolderName);
        if (name && !ExportDirectoryNameValidator::issue(*name))
            p.exportFolderName = name;
    }
    return p;
}

QByteArray encode(const QList<UserExportPreset> &presets, const QDateTime &exportedAt)
{
    QList<UserPresetEntry> entries;
    entries.reserve(presets.size());
    for (const auto &preset : presets)
        entries.append(makeEntry(preset));
    return JsonFileWriter::encode(nlohmann::json(UserPresetDocument(entries, exportedAt)));
}

void write(const QList<UserExportPreset> &presets, const QString &path)
{
    // Encoding happens before the try, so only errors from writing the bytes are reported as
    // writeFailed.
    const QByteArray bytes = encode(presets, QDateTime::currentDateTimeUtc());
    try {
        JsonFileWriter::writeBytes(path, bytes);
    } catch (const JsonWriteError &) {
        throw UserPresetTransferError::writeFailed();
    }
}

QList<UserExportPreset> decode(const QByteArray &bytes)
{
    const nlohmann::json json = JsonInput::parseOrDiscarded(bytes);
    // The version is learnt first, so a file of another schema is named as
    // such even when the rest of it would not read.
    if (!json.is_discarded() && json.is_object()) {
        std::optional<qint64> version;
        try {
            version = JsonFields::optional<qint64>(json, "schemaVersion");
        } catch (const nlohmann::json::exception &) {
        }
        // A missing version passes here and fails in the full read below, which requires the key,
        // so it ends as invalidJSON.
        if (version && *version != UserPresetDocument::currentSchemaVersion)
            throw UserPresetTransferError::unsupportedSchema(*version);
    }

    UserPresetDocument document;
    try {
        if (json.is_discarded())
            throw JsonFields::ReadError("", "not JSON");
        document = json.get<UserPresetDocument>();
    } catch (const nlohmann::json::exception &) {
        throw UserPresetTransferError::invalidJSON();
    } catch (const std::exception &) {
        throw UserPresetTransferError::invalidJSON();
    }
    if (document.schemaVersion != UserPresetDocument::currentSchemaVersion)
        throw UserPresetTransferError::unsupportedSchema(document.schemaVersion);
    // A file without a kind is accepted; only a different kind is refused.
    if (document.kind && *document.kind != QLatin1String(UserPresetDocument::documentKind))
        throw UserPresetTransferError::invalidJSON();
    if (document.presets.isEmpty())
        throw UserPresetTransferError::empty();

    // Import is all or nothing: one invalid preset throws, and the ones already converted are
    // discarded.
    QList<UserExportPreset> presets;
    presets.reserve(document.presets.size());
    for (const auto &entry : document.presets) {
        UserExportPreset preset = make(entry);
        validate(preset);
        presets.append(std::move(preset));
    }
    return presets;
}

// Returns base itself when it is free. Otherwise an existing number is cut off first, so that "Web
// (2)" does not grow into "Web (2) (2)": with "Web" and "Web (2)" taken, it becomes "Web (3)".
QString uniqueName(const QString &base, const QSet<QString> &existing)
{
    if (!existing.contains(base))
        return base;
    static const QRegularExpression suffix(QStringLiteral(" \\(\\d+\\)$"));
    QString stem = base;
    const auto match = suffix.match(base);
    if (match.hasMatch())
        stem.chop(match.capturedLength());
    // Counting starts at 2 whatever number was cut off, so a taken "Web (7)" becomes "Web (2)" if
    // that is free. The loop ends because the set is finite.
    for (qint64 n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!existing.contains(candidate))
            return candidate;
    }
}

} // namespace UserPresetTransfer
