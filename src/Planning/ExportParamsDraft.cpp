/*
 * Keeps one SegmentExportSettings draft and answers questions about it by asking
 * ExportParamsBuilder what the draft means for the probed source. Construction and applyScene load
 * whole settings through adoptSettings, which also derives the size mode, frame-rate mode and
 * extra-argument text. Setters then change single fields and call edited() to drop the highlighted
 * scene. Readers choose between the hardware entry and the software fields through
 * isHardwareActive, so the same slider can show and write either side. normalizedSettings works on
 * a copy: it strips the preset identity, parses the extra text, rebuilds and optionally stamps
 * snapshots, leaving the draft as it was.
 */
#include "Planning/ExportParamsDraft.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/Export/HardwareEngineSettings.h"
#include "Planning/ExportOutputCommand.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/ExtraParamsTextCodec.h"

#include <QRegularExpression>

#include <cmath>

namespace K = L10nKeys::ExportParams;

namespace {

// Short edge used when no size is set and the source gives none.
constexpr qint64 kDefaultShortEdge = 1080;
constexpr double kDefaultFPS = 30.0;
constexpr qint64 kDefaultHardwareQuality = 50;
constexpr double kDefaultBitrate = 8.0;
constexpr double kDefaultKeyframeSeconds = 2.0;
constexpr qint64 kDefaultAV1Speed = 8;
// Length assumed for the size estimate when there is neither an estimated duration nor a probed
// source.
constexpr double kDefaultEstimateSeconds = 40.0;
// Distance from a whole number below which a value is shown as whole, so 29.9996 reads "30" while
// 29.97 keeps its decimals.
constexpr double kTolerance = 0.001;

const QString kDash = QStringLiteral("—");

// Shared by formatFPS (two decimals) and formatNumber (one). 23.976 with two decimals gives
// "23.98"; 30.0004 lies within the tolerance and gives "30".
QString formatRounded(double value, int decimals)
{
    // Must come first: infinity and NaN cannot be converted to qint64 below.
    if (!std::isfinite(value))
        return kDash;
    const double whole = std::round(value);
    if (std::abs(value - whole) < kTolerance)
        return QString::number(qint64(whole));
    return QString::number(value, 'f', decimals);
}

} // namespace

// The scene is set after adoptSettings, from the adopted draft, so a sheet opened on built-in
// preset settings starts with that scene highlighted.
ExportParamsDraft::ExportParamsDraft(std::optional<VideoInfo> videoInfo, std::optional<SegmentExportSettings> defaults,
                                     std::optional<double> estimatedDuration, Mode mode)
    : m_videoInfo(std::move(videoInfo))
    , m_estimatedDuration(estimatedDuration)
    , m_mode(mode)
{
    // The parameter hides the method of the same name and has already been moved from, hence
    // this->videoInfo(), which points into the stored copy.
    adoptSettings(makeInitialSettings(this->videoInfo(), defaults));
    m_selectedScene = sceneID(m_draft);
}

// Given defaults win outright and the source is not consulted. Otherwise size, fps,
// crf-independent limits such as keyframeSeconds are left unset here, which the readers below take
// as "use the source or the fixed default".
SegmentExportSettings ExportParamsDraft::makeInitialSettings(const VideoInfo *videoInfo,
                                                             const std::optional<SegmentExportSettings> &defaults)
{
    if (defaults)
        return *defaults;
    SegmentExportSettings s;
    s.type = ExportType::custom;
    s.format = videoInfo && videoInfo->format.compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0
        ? ExportFormat::mov
        : ExportFormat::mp4;
    // An unknown source also counts as followable, so without one the draft says follow and
    // resolvedCodec turns that into h264.
    s.codec = ExportParamsBuilder::supportsFollowSource(videoInfo) ? ExportCodec::follow : ExportCodec::h264;
    s.audioMode = ExportAudioMode::copy;
    s.profile = ExportProfile::auto_;
    s.preset = EncoderPreset::medium;
    s.av1Speed = kDefaultAV1Speed;
    s.proresProfile = ProResProfile::hq;
    s.rateControlMode = RateControlMode::crf;
    s.crf = 23;
    s.bitrate = kDefaultBitrate;
    s.engine = HardwareEngines::local;
    // An entry is seeded although the software encoder is selected, so switching the hardware on
    // finds a quality of 50 ready.
    s.hardwareEngines = {HardwareEngineSetting{HardwareEngines::local, HardwareControlMode::quality,
                                               kDefaultHardwareQuality, std::nullopt}};
    s.useHardwareEncoder = false;
    s.downgradeEnabled = false;
    s.faststart = true;
    s.preserveMetadata = true;
    s.paramVersion = 2;
    return s;
}

std::optional<QString> ExportParamsDraft::sceneID(const SegmentExportSettings &settings)
{
    if (settings.type == ExportType::builtinPreset)
        return settings.presetId;
    return std::nullopt;
}

// An id for which the catalogue has no title gets the general scene title.
L10nKey ExportParamsDraft::sceneTitleKey(const QString &presetID)
{
    return ExportPresetCatalog::sceneTitle(presetID).value_or(K::sceneTitle);
}

L10nKey ExportParamsDraft::sceneSubtitleKey(const QString &presetID)
{
    return ExportPresetCatalog::sceneSubtitle(presetID).value_or(K::sceneTitle);
}

// --- Derived values ----------------------------------------------------------

ResolvedVideoCodec ExportParamsDraft::resolvedCodec() const
{
    return ExportParamsBuilder::resolvedCodec(m_draft, videoInfo());
}

bool ExportParamsDraft::followSupported() const
{
    return ExportParamsBuilder::supportsFollowSource(videoInfo());
}

bool ExportParamsDraft::hardwareSupported() const
{
    return ExportParamsBuilder::supportsHardwarePath(resolvedCodec());
}

// Judges settings that are not the draft yet; applyScene needs this before it adopts a preset.
bool ExportParamsDraft::hardwareSupported(const SegmentExportSettings &settings) const
{
    return ExportParamsBuilder::supportsHardwarePath(ExportParamsBuilder::resolvedCodec(settings, videoInfo()));
}

// The stored flag alone is not enough: with follow and an AV1 source it can be true while the
// codec has no hardware path. Code that picks between hardware and software values must ask here,
// not read the flag.
bool ExportParamsDraft::isHardwareActive() const
{
    return m_draft.useHardwareEncoder && hardwareSupported();
}

// Falls back from the selected entry to the first one, then to a fixed quality entry. The result
// is a copy, so changes have to go through updateSelectedHardware.
HardwareEngineSetting ExportParamsDraft::currentHardware() const
{
    if (auto selected = m_draft.selectedHardware())
        return *selected;
    if (!m_draft.hardwareEngines.isEmpty())
        return m_draft.hardwareEngines.first();
    return HardwareEngineSetting{HardwareEngines::local, HardwareControlMode::quality, kDefaultHardwareQuality,
                                 std::nullopt};
}

bool ExportParamsDraft::isBitrateMode() const
{
    // ProRes counts as neither side's bit-rate control, whatever rate mode the draft still holds
    // from an earlier codec.
    if (resolvedCodec() == ResolvedVideoCodec::prores)
        return false;
    if (isHardwareActive())
        return currentHardware().mode == HardwareControlMode::bitrate;
    return m_draft.rateControlMode == RateControlMode::cbr;
}

double ExportParamsDraft::currentBitrate() const
{
    if (isHardwareActive())
        return currentHardware().bitrateMbps.value_or(kDefaultBitrate);
    return m_draft.bitrate.value_or(kDefaultBitrate);
}

// The scale depends on the active side: hardware quality within 1…100, or a CRF. qualityRange and
// qualityChips switch on the same test, so the three stay matched.
qint64 ExportParamsDraft::qualityValue() const
{
    if (isHardwareActive())
        return currentHardware().quality.value_or(kDefaultHardwareQuality);
    return softwareCRF();
}

qint64 ExportParamsDraft::softwareCRF() const
{
    // The default follows the codec: 35 for AV1, 23 for the others. It is only returned, not
    // stored, so an unset CRF keeps following codec changes.
    return m_draft.crf.value_or(resolvedCodec() == ResolvedVideoCodec::av1 ? 35 : 23);
}

double ExportParamsDraft::softwareBitrate() const
{
    return m_draft.bitrate.value_or(kDefaultBitrate);
}

// Unlike isBitrateMode this makes no exception for ProRes; it reports the stored mode.
HardwareControlMode ExportParamsDraft::controlMode() const
{
    if (isHardwareActive())
        return currentHardware().mode;
    return m_draft.rateControlMode == RateControlMode::cbr ? HardwareControlMode::bitrate
                                                           : HardwareControlMode::quality;
}

// AV1 speed is a number and the other codecs use a preset name. setSpeed makes the same split when
// it reads the text back.
QString ExportParamsDraft::speedValue() const
{
    if (resolvedCodec() == ResolvedVideoCodec::av1)
        return QString::number(m_draft.av1Speed);
    return rawValue(m_draft.preset.value_or(EncoderPreset::medium));
}

ExportProfile ExportParamsDraft::profileValue() const
{
    // When the profile cannot be edited, main is shown while the draft keeps its own choice, which
    // reappears once software H.264 is active again.
    return profileEditable() ? m_draft.profile : ExportProfile::main;
}

double ExportParamsDraft::keyframeSecondsValue() const
{
    return m_draft.keyframeSeconds.value_or(kDefaultKeyframeSeconds);
}

qint64 ExportParamsDraft::targetSize() const
{
    if (m_draft.size)
        return *m_draft.size;
    return ExportParamsBuilder::sourceShortEdge(videoInfo()).value_or(kDefaultShortEdge);
}

double ExportParamsDraft::targetFPS() const
{
    if (m_draft.fps)
        return *m_draft.fps;
    return m_videoInfo ? m_videoInfo->frameRate : kDefaultFPS;
}

QString ExportParamsDraft::encoderName() const
{
    const ResolvedVideoCodec codec = resolvedCodec();
    if (isHardwareActive()) {
        // The local engine encodes with VA-API here; no other codec has a
        // hardware path (see ExportParamsBuilder::supportsHardwarePath).
        return codec == ResolvedVideoCodec::hevc ? QStringLiteral("hevc_vaapi") : QStringLiteral("h264_vaapi");
    }
    return ResolvedVideoCodecs::softwareEncoder(codec);
}

QString ExportParamsDraft::codecDisplayName() const
{
    switch (resolvedCodec()) {
    case ResolvedVideoCodec::h264: return QStringLiteral("H.264");
    case ResolvedVideoCodec::hevc: return QStringLiteral("HEVC");
    case ResolvedVideoCodec::av1: return QStringLiteral("AV1");
    case ResolvedVideoCodec::prores: return QStringLiteral("ProRes");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// Matches without regard to case; an unlisted codec is shown in capitals, for example "vp9" as
// "VP9", and an empty name as a dash.
QString ExportParamsDraft::codecName(const QString &sourceCodec)
{
    const QString lower = sourceCodec.toLower();
    if (lower.isEmpty())
        return kDash;
    if (lower == QLatin1String("h264"))
        return QStringLiteral("H.264");
    if (lower == QLatin1String("hevc"))
        return QStringLiteral("HEVC");
    if (lower == QLatin1String("av1"))
        return QStringLiteral("AV1");
    if (lower == QLatin1String("prores"))
        return QStringLiteral("ProRes");
    return sourceCodec.toUpper();
}

QString ExportParamsDraft::formatFPS(double value)
{
    return formatRounded(value, 2);
}

QString ExportParamsDraft::formatNumber(double value)
{
    return formatRounded(value, 1);
}

// Rounds down to an even number, with 2 as the floor: 1081 gives 1080, 3 gives 2, and zero or a
// negative value gives 2.
qint64 ExportParamsDraft::even(qint64 value)
{
    const qint64 result = value - value % 2;
    return result < 3 ? 2 : result;
}

std::optional<double> ExportParamsDraft::estimatedMegabytes() const
{
    // With quality control the size depends on the picture content, so there is no figure to give.
    if (!isBitrateMode())
        return std::nullopt;
    double duration = kDefaultEstimateSeconds;
    if (m_estimatedDuration)
        duration = *m_estimatedDuration;
    else if (m_videoInfo)
        duration = m_videoInfo->duration;
    // Megabits per second times seconds, divided by 8 for megabytes: 8 Mbit/s over 40 s gives 40
    // MB. Only the video bit rate is counted.
    return currentBitrate() * duration * 0.125;
}

ExportParamsDraft::Range ExportParamsDraft::qualityRange() const
{
    if (isHardwareActive())
        return {1, 100};
    return softwareCRFRange();
}

ExportParamsDraft::Range ExportParamsDraft::softwareCRFRange() const
{
    return {0, resolvedCodec() == ResolvedVideoCodec::av1 ? 63.0 : 51.0};
}

QList<qint64> ExportParamsDraft::qualityChips() const
{
    if (isHardwareActive())
        return {30, 50, 70};
    switch (resolvedCodec()) {
    case ResolvedVideoCodec::hevc: return {24, 28, 32};
    case ResolvedVideoCodec::av1: return {28, 35, 42};
    default: return {18, 23, 28};
    }
}

bool ExportParamsDraft::profileEditable() const
{
    // Follow qualifies too when it resolves to H.264, because the resolved codec is tested.
    return !isHardwareActive() && resolvedCodec() == ResolvedVideoCodec::h264;
}

// The order matters: identity and raw settings are cleared first, then the hardware entries are
// normalised, then the settings are rebuilt, and snapshots come last so that they describe the
// rebuilt result.
SegmentExportSettings ExportParamsDraft::normalizedSettings(const QDateTime &now, bool withSnapshots) const
{
    SegmentExportSettings s = m_draft;
    s.type = ExportType::custom;
    s.presetId.reset();
    s.unrecognizedPresetId.reset();
    s.presetNameSnapshot.reset();
    // Has to go before rebuild, which returns raw settings unchanged.
    s.preservedRawSettings.reset();
    s.resolvedSnapshots.reset();
    s.extraParams = ExtraParamsTextCodec::parse(m_extraParamsText);
    s.paramVersion = 2;
    s.hardwareEngines = HardwareEngineSettings::normalize(s.hardwareEngines);
    // Tested after normalising, since that decides which entries remain. The draft's codec can
    // stand in for the copy's because nothing above changes it.
    if (s.useHardwareEncoder && (s.hardwareEngines.isEmpty() || !hardwareSupported()))
        s.useHardwareEncoder = false;
    s = ExportParamsBuilder::rebuild(s, videoInfo());
    if (m_videoInfo && withSnapshots) {
        // The source's audio codec is not known here, so an empty name is passed and the snapshots
        // are marked incomplete.
        s = ExportParamsBuilder::stampSnapshots(s, *m_videoInfo, QString(), false, now);
        // Set again so that the version is 2 whatever the stamping returned.
        s.paramVersion = 2;
    }
    return s;
}

// The null date is never used, because snapshots are switched off in the same call.
QString ExportParamsDraft::commandPreview() const
{
    // A custom setting always runs its built plan, never a snapshot, so the
    // preview needs none.
    return ExportOutputCommand::previewText(normalizedSettings(QDateTime(), false),
                                            m_draft.format.value_or(ExportFormat::mp4), videoInfo());
}

// --- Footer ------------------------------------------------------------------

bool ExportParamsDraft::showsSecondarySave() const
{
    return m_mode == Mode::segmentCustom || m_mode == Mode::editPreset;
}

std::optional<L10nKey> ExportParamsDraft::secondarySaveLabelKey() const
{
    switch (m_mode) {
    case Mode::segmentCustom: return K::saveAsTemplate;
    case Mode::editPreset: return K::saveAsNewPreset;
    default: return std::nullopt;
    }
}

L10nKey ExportParamsDraft::primaryActionLabelKey() const
{
    switch (m_mode) {
    case Mode::segmentCustom: return L10nKeys::Common::ok;
    case Mode::editPreset: return L10nKeys::Common::save;
    default: return K::savePreset;
    }
}

// These two modes have no named preset to save into yet, so the primary button asks for a name
// first.
bool ExportParamsDraft::primaryOpensNameAlert() const
{
    return m_mode == Mode::createPreset || m_mode == Mode::saveAsPreset;
}

std::optional<QString> ExportParamsDraft::presetName(const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// --- Writes ------------------------------------------------------------------

bool ExportParamsDraft::setFormat(ExportFormat format)
{
    // Tests the resolved codec, so follow with a ProRes source refuses mp4 as well.
    if (format == ExportFormat::mp4 && resolvedCodec() == ResolvedVideoCodec::prores)
        return false;
    m_draft.format = format;
    edited();
    return true;
}

// The codec is stored before the CRF step because resolvedCodec reads the draft. Moving from AV1
// with CRF 60 to H.264 brings it to 51; ProRes has no CRF, so the value is left alone for a later
// codec.
bool ExportParamsDraft::setCodec(ExportCodec codec)
{
    if (codec == ExportCodec::follow && !followSupported())
        return false;
    m_draft.codec = codec;
    edited();
    // Only an explicit AV1 choice clears the flag. Follow that resolves to AV1 leaves it set, and
    // isHardwareActive masks it.
    if (codec == ExportCodec::av1)
        m_draft.useHardwareEncoder = false;
    if (m_draft.crf) {
        const ResolvedVideoCodec resolved = resolvedCodec();
        if (resolved != ResolvedVideoCodec::prores)
            m_draft.crf = ExportParamsBuilder::clampedCRF(*m_draft.crf, resolved);
    }
    // Keeps the rule that setFormat enforces: a ProRes result is never paired with mp4.
    if (codec == ExportCodec::follow && ExportParamsBuilder::isProResSource(videoInfo()))
        m_draft.format = ExportFormat::mov;
    return true;
}

// Choosing custom keeps a size already set, or starts from the source's short edge, then 1080.
// Choosing source removes the size, so a later custom choice starts afresh.
void ExportParamsDraft::setSizeMode(PictureMode mode)
{
    m_sizeMode = mode;
    edited();
    if (mode == PictureMode::custom) {
        if (!m_draft.size)
            m_draft.size = ExportParamsBuilder::sourceShortEdge(videoInfo()).value_or(kDefaultShortEdge);
    } else {
        m_draft.size.reset();
    }
}

// Stores the size as given; no clamping to sizeRange happens here. Setting a size also implies
// custom mode, which keeps m_sizeMode in step with the draft.
void ExportParamsDraft::setTargetSize(qint64 size)
{
    m_draft.size = size;
    m_sizeMode = PictureMode::custom;
    edited();
}

void ExportParamsDraft::setFpsMode(PictureMode mode)
{
    m_fpsMode = mode;
    edited();
    if (mode == PictureMode::custom) {
        // Starts from the source's frame rate, or 30 without a source, so the field has a value to
        // edit.
        if (!m_draft.fps)
            m_draft.fps = m_videoInfo ? m_videoInfo->frameRate : kDefaultFPS;
    } else {
        m_draft.fps.reset();
    }
}

void ExportParamsDraft::setTargetFPS(double fps)
{
    m_draft.fps = fps;
    m_fpsMode = PictureMode::custom;
    edited();
}

bool ExportParamsDraft::setUseHardware(bool on)
{
    // AV1 (and, here, ProRes) has no hardware path: the choice is disabled.
    if (!hardwareSupported())
        return false;
    // The entry must exist before the flag is set, so that the readers show the selected engine's
    // own values instead of a fallback. Switching off leaves the entry, and its values return next
    // time.
    if (on)
        ensureHardwareEntry(m_draft.engine);
    // The software fallback is the user's own choice; switching the hardware
    // off and on again keeps it.
    m_draft.useHardwareEncoder = on;
    edited();
    return true;
}

void ExportParamsDraft::setEngine(HardwareEngine engine)
{
    ensureHardwareEntry(engine);
    m_draft.engine = engine;
    edited();
}

// The software mode is written even while the hardware is active, so the choice carries over when
// the hardware is switched off and to entries that ensureHardwareEntry adds later.
void ExportParamsDraft::setControlMode(HardwareControlMode mode)
{
    if (isHardwareActive())
        updateSelectedHardware(mode, std::nullopt, std::nullopt);
    m_draft.rateControlMode = mode == HardwareControlMode::bitrate ? RateControlMode::cbr : RateControlMode::crf;
    edited();
}

// Rounds half away from zero, so 49.5 becomes 50.
void ExportParamsDraft::setQualitySlider(double value)
{
    setQuality(qint64(std::round(value)));
}

// Writes only the active side. On the software side it also selects CRF control; on the hardware
// side the entry's mode stays as it is.
void ExportParamsDraft::setQuality(qint64 value)
{
    if (isHardwareActive()) {
        updateSelectedHardware(std::nullopt, value, std::nullopt);
    } else {
        m_draft.crf = value;
        m_draft.rateControlMode = RateControlMode::crf;
    }
    edited();
}

// Counterpart of setQuality: the software side switches to bit-rate control, the hardware side
// keeps its mode.
void ExportParamsDraft::setBitrate(double mbps)
{
    if (isHardwareActive()) {
        updateSelectedHardware(std::nullopt, std::nullopt, mbps);
    } else {
        m_draft.bitrate = mbps;
        m_draft.rateControlMode = RateControlMode::cbr;
    }
    edited();
}

// Always writes the software value and leaves the rate mode alone, even while the hardware is
// active, unlike setQuality.
void ExportParamsDraft::setSoftwareCRF(qint64 crf)
{
    m_draft.crf = crf;
    edited();
}

void ExportParamsDraft::setSoftwareBitrate(double mbps)
{
    m_draft.bitrate = mbps;
    edited();
}

void ExportParamsDraft::setSpeed(const QString &text)
{
    if (resolvedCodec() == ResolvedVideoCodec::av1) {
        // Requires digits with an optional sign, because toLongLong alone would also accept
        // surrounding white space. Text that does not match, or a number too large for qint64,
        // gives speed 8.
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const qint64 value = whole.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        m_draft.av1Speed = ok ? value : kDefaultAV1Speed;
    } else if (auto preset = fromRawValue<EncoderPreset>(text)) {
        m_draft.preset = *preset;
    }
    edited();
}

void ExportParamsDraft::setProResProfile(ProResProfile profile)
{
    m_draft.proresProfile = profile;
    edited();
}

void ExportParamsDraft::setDowngrade(bool on)
{
    m_draft.downgradeEnabled = on;
    edited();
}

void ExportParamsDraft::setProfile(ExportProfile profile)
{
    m_draft.profile = profile;
    edited();
}

// Turning automatic off always starts at 2 seconds; an interval set earlier is not restored.
void ExportParamsDraft::setKeyframeAuto(bool automatic)
{
    if (automatic)
        m_draft.keyframeSeconds.reset();
    else
        m_draft.keyframeSeconds = kDefaultKeyframeSeconds;
    edited();
}

void ExportParamsDraft::setKeyframeSeconds(double seconds)
{
    m_draft.keyframeSeconds = seconds;
    edited();
}

void ExportParamsDraft::setFaststart(bool on)
{
    m_draft.faststart = on;
    edited();
}

void ExportParamsDraft::setPreserveMetadata(bool on)
{
    m_draft.preserveMetadata = on;
    edited();
}

void ExportParamsDraft::setAudioMode(ExportAudioMode mode)
{
    m_draft.audioMode = mode;
    edited();
}

// At most one topic is open: the same topic again closes it, another replaces it.
void ExportParamsDraft::toggleHelp(ExportParamsHelpTopic topic)
{
    if (m_help == topic)
        m_help.reset();
    else
        m_help = topic;
}

// Keeps at most one added entry per engine. A new entry copies the software side's kind of control
// and fills only the matching value, so the other stays empty until updateSelectedHardware needs
// it.
void ExportParamsDraft::ensureHardwareEntry(HardwareEngine engine)
{
    for (const HardwareEngineSetting &entry : std::as_const(m_draft.hardwareEngines)) {
        if (entry.engine == engine)
            return;
    }
    if (m_draft.rateControlMode == RateControlMode::cbr)
        m_draft.hardwareEngines.append({engine, HardwareControlMode::bitrate, std::nullopt, kDefaultBitrate});
    else
        m_draft.hardwareEngines.append({engine, HardwareControlMode::quality, kDefaultHardwareQuality, std::nullopt});
}

// An empty argument means "leave as it is". The mode is handled first and fills in a missing value
// for it (8 Mbit/s or quality 50), then explicit values overwrite those defaults. Only the first
// entry of the selected engine changes.
void ExportParamsDraft::updateSelectedHardware(std::optional<HardwareControlMode> mode, std::optional<qint64> quality,
                                               std::optional<double> bitrateMbps)
{
    ensureHardwareEntry(m_draft.engine);
    for (HardwareEngineSetting &entry : m_draft.hardwareEngines) {
        if (entry.engine != m_draft.engine)
            continue;
        if (mode) {
            entry.mode = *mode;
            if (*mode == HardwareControlMode::bitrate && !entry.bitrateMbps)
                entry.bitrateMbps = kDefaultBitrate;
            if (*mode == HardwareControlMode::quality && !entry.quality)
                entry.quality = kDefaultHardwareQuality;
        }
        if (quality)
            entry.quality = *quality;
        if (bitrateMbps)
            entry.bitrateMbps = *bitrateMbps;
        return;
    }
}

bool ExportParamsDraft::applyScene(const QString &presetID)
{
    auto settings = ExportParamsBuilder::buildBuiltInPresetExportParams(presetID, videoInfo());
    if (!settings)
        return false;
    // Checked against the preset's own codec, because the draft still holds the old settings at
    // this point.
    if (settings->useHardwareEncoder && (settings->hardwareEngines.isEmpty() || !hardwareSupported(*settings)))
        settings->useHardwareEncoder = false;
    adoptSettings(*settings);
    // Assigned directly, since no setter is involved that would clear it again.
    m_selectedScene = presetID;
    m_help.reset();
    return true;
}

// The fresh settings have no size, frame rate or extra arguments, so the view state is set to
// match by hand. The sheet's mode and the advanced section's expanded state are kept.
void ExportParamsDraft::resetToDefaults()
{
    m_draft = makeInitialSettings(videoInfo(), std::nullopt);
    m_sizeMode = PictureMode::source;
    m_fpsMode = PictureMode::source;
    m_extraParamsText.clear();
    m_selectedScene.reset();
    m_help.reset();
}

// Replaces the draft and the view state derived from it together; assigning m_draft alone would
// leave the modes and the text describing the old settings. The scene is left to the caller.
void ExportParamsDraft::adoptSettings(const SegmentExportSettings &settings)
{
    m_draft = settings;
    m_sizeMode = settings.size ? PictureMode::custom : PictureMode::source;
    m_fpsMode = settings.fps ? PictureMode::custom : PictureMode::source;
    m_extraParamsText = ExtraParamsTextCodec::format(settings.extraParams);
}
