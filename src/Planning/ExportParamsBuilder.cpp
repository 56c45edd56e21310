/*
 * Turns export settings and what is known of the source into ffmpeg argument groups. For one
 * segment, makePlan asks executionMode whether the arguments are computed from the fields or a
 * frozen path is replayed, and gives nothing when neither can be done. The computed route,
 * makeStructuredPlan, settles codec and container first, then hardware or software, and gathers
 * filter, rate control, encoder, metadata and audio arguments from the functions above it. The
 * preset builders fill a settings record, bring its values into range with rebuild, and can then
 * freeze the computed lists with stampSnapshots. Nothing is kept between calls.
 */
#include "Planning/ExportParamsBuilder.h"

#include "Models/Config/UserExportPreset.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/Export/HardwareEngineSettings.h"
#include "Models/Export/SourceSignature.h"
#include "Models/Video/VideoInfo.h"
#include "Planning/ExportStreamSelection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ExportParamsBuilder {

namespace {

// Used where a bit rate is unset or not a number: 8.0 Mbit/s becomes "8000k".
constexpr double kDefaultBitrateMbps = 8.0;
// The ceiling for a bit rate in kbit/s. It is compared as a double before the conversion to an
// integer, and twice its value still lies far inside qint64.
constexpr qint64 kMaxBitrateKbps = 1'000'000'000;
// ffmpeg reads "-g" as an int, so a longer interval is cut to the largest one it can take.
constexpr qint64 kMaxKeyframeInterval = std::numeric_limits<int>::max();

QString num(qint64 v)
{
    return QString::number(v);
}

QString kbps(qint64 k)
{
    return QString::number(k) + QLatin1Char('k');
}

// A software/hardware bit rate in kbit/s; unset or not a number gives the default.
qint64 kbpsOf(std::optional<double> mbps)
{
    if (!mbps || std::isnan(*mbps))
        return bitrateKbps(kDefaultBitrateMbps);
    return bitrateKbps(*mbps);
}

// Double the bit rate for -bufsize, within the same bound.
qint64 doubled(qint64 k)
{
    // Rates from bitrateKbps are already capped, so the multiplication cannot overflow: 8000 gives
    // 16000.
    return std::min(k * 2, kMaxBitrateKbps * 2);
}

// Refuses NaN, infinities, zero and negative rates in one place, so that videoFilter and
// keyframeValue agree on which rates count.
bool isUsableRate(double rate)
{
    return std::isfinite(rate) && rate > 0;
}

// Stands in for a source that was not probed. Its empty pixel format name is not on the preserved
// list, so softwarePixelFormat answers yuv420p for it.
SourcePixelFormat unknownSource()
{
    return SourcePixelFormat(QString(), 0, QString(), QString());
}

bool isLocalVaapi(HardwareEngine engine)
{
    return HardwareEngines::isLocal(engine);
}

// A settings record of the current parameter version for `type`. Every field a
// builder does not set keeps the record's default: follow the source with stream
// copy, faststart and metadata kept, the local hardware engine off, no preset
// link, no extra arguments and no frozen snapshots.
SegmentExportSettings currentVersionSettings(ExportType type)
{
    SegmentExportSettings s;
    s.type = type;
    // With version 1 or lower, executionMode would answer legacySettings for an encode, and
    // makePlan gives no plan for that.
    s.paramVersion = 2;
    return s;
}

} // namespace

// --- Codec and execution decisions ---------------------------------------

QString sourceCodec(const VideoInfo *videoInfo)
{
    // A missing source reads as an empty codec name, which the functions below treat as "not known
    // yet" rather than as an unsupported codec.
    return videoInfo ? videoInfo->codecName : QString();
}

// An explicit codec wins over the source. With "follow", hevc, av1 and prores sources keep their
// codec and the rest, an unknown one included, become H.264. ProRes comes out only by following a
// ProRes source, as no explicit choice leads to it.
ResolvedVideoCodec resolvedCodec(const SegmentExportSettings &settings, const VideoInfo *videoInfo)
{
    switch (settings.codec) {
    case ExportCodec::h264: return ResolvedVideoCodec::h264;
    case ExportCodec::hevc: return ResolvedVideoCodec::hevc;
    case ExportCodec::av1: return ResolvedVideoCodec::av1;
    case ExportCodec::follow: break;
    }
    const QString codec = sourceCodec(videoInfo).toLower();
    if (codec == QLatin1String("hevc"))
        return ResolvedVideoCodec::hevc;
    if (codec == QLatin1String("av1"))
        return ResolvedVideoCodec::av1;
    if (codec == QLatin1String("prores"))
        return ResolvedVideoCodec::prores;
    return ResolvedVideoCodec::h264;
}

// Tells whether "follow" can be honoured; rebuild replaces it with H.264 where it cannot, as for a
// vp9 source. An empty name counts as supported, so settings made before the source is probed keep
// "follow".
bool supportsFollowSource(const VideoInfo *videoInfo)
{
    const QString codec = sourceCodec(videoInfo).toLower();
    return codec.isEmpty() || codec == QLatin1String("h264") || codec == QLatin1String("hevc")
        || codec == QLatin1String("av1") || codec == QLatin1String("prores");
}

bool isProResSource(const VideoInfo *videoInfo)
{
    return sourceCodec(videoInfo).toLower() == QLatin1String("prores");
}

bool supportsHardwarePath(ResolvedVideoCodec codec)
{
    // No hardware AV1 encoder is used, and ProRes is encoded in hardware only by
    // VideoToolbox, which Linux does not have.
    return codec == ResolvedVideoCodec::h264 || codec == ResolvedVideoCodec::hevc;
}

// Empty for AV1 and ProRes. hardwareEncoderArgs asks supportsHardwarePath before it comes here, so
// an empty name does not end up behind "-c:v".
QString hardwareEncoderName(ResolvedVideoCodec codec)
{
    switch (codec) {
    case ResolvedVideoCodec::h264: return QStringLiteral("h264_vaapi");
    case ResolvedVideoCodec::hevc: return QStringLiteral("hevc_vaapi");
    case ResolvedVideoCodec::av1:
    case ResolvedVideoCodec::prores: return {};
    }
    return {};
}

ExportFormat resolvedContainer(const SegmentExportSettings &settings, const VideoInfo *videoInfo)
{
    // Tested before the chosen format: settings that ask for mp4 but follow a ProRes source still
    // get mov. This also holds for a master copy, which then does not reach copyContainer.
    if (resolvedCodec(settings, videoInfo) == ResolvedVideoCodec::prores)
        return ExportFormat::mov;
    ExportFormat container = ExportFormat::mp4;
    // Without a chosen format, a source whose format is "mov" stays mov; another or unknown one
    // gives mp4.
    if (settings.format)
        container = *settings.format;
    else if (videoInfo && videoInfo->format.toLower() == QLatin1String("mov"))
        container = ExportFormat::mov;
    // A copy goes where its pictures can go as they are.
    if (settings.type == ExportType::master && videoInfo)
        return ExportStreamSelection::copyContainer(*videoInfo, container);
    return container;
}

ExportFormat resolvedOutputContainer(const SegmentExportSettings &settings, const VideoInfo *videoInfo)
{
    // Frozen arguments were made for the container stored beside them (the audio choice depends on
    // it), so a replayed path must go into that one, even if the fields would now resolve to
    // another.
    if ((settings.preservedRawSettings || settings.type == ExportType::unknownPreset) && settings.resolvedSnapshots)
        return settings.resolvedSnapshots->container;
    return resolvedContainer(settings, videoInfo);
}

// The order of the checks decides the answer: the type comes before the version, the version
// before the question whether a snapshot is needed at all, and the snapshot's own state before its
// match with the source. A caller can thus tell a missing snapshot, a changed source and an
// unusable path apart. `isEngineAvailable` matters just at the end, where selectedPath picks among
// the frozen paths.
ExportExecutionMode executionMode(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                  const QString &sourceAudioCodec, const EnginePredicate &isEngineAvailable)
{
    // Comes before the version test, so a stream or special export with an old parameter version
    // is still computed from its fields.
    if (ExportTypes::isStreamOrSpecialExport(settings.type))
        return ExportExecutionMode::structured;
    if (settings.paramVersion <= 1)
        return ExportExecutionMode::legacySettings;
    // Settings of a known type that were not preserved raw are computed afresh even if they carry
    // a snapshot; the rest depend on the frozen one.
    if (!settings.preservedRawSettings && settings.type != ExportType::unknownPreset)
        return ExportExecutionMode::structured;
    if (!settings.resolvedSnapshots)
        return ExportExecutionMode::snapshotMissing;
    const ResolvedExportSnapshots &snap = *settings.resolvedSnapshots;
    // Version 1 is what makeResolvedSnapshots writes. The preset builders stamp with `isComplete`
    // false, because they do not know the audio codec yet, and such a snapshot is not run.
    if (snap.version != 1 || !snap.isComplete || snap.paths.isEmpty())
        return ExportExecutionMode::snapshotUnusable;
    // The frozen arguments were worked out for one source: a scale left out because the size
    // matched, or a sound copied because the container takes it, can be wrong for another.
    if (!SourceSignature::make(videoInfo, sourceAudioCodec).isCompatible(snap.sourceSignature))
        return ExportExecutionMode::sourceChanged;
    if (snap.selectedPath(videoInfo, sourceAudioCodec, isEngineAvailable))
        return ExportExecutionMode::snapshot;
    return ExportExecutionMode::snapshotUnusable;
}

// Names what an encode gives up, in step with the pixel formats softwareEncoderArgs picks. A
// 10-bit source gives no depth hint for AV1, which is written in 10 bits, but a tenBit hint for
// H.264 and HEVC, which are written in 8. A 12-bit source gives highBitDepth(12, 10) or
// highBitDepth(12, 8).
QList<TranscodeHint> transcodeHints(ResolvedVideoCodec codec, const VideoInfo *videoInfo)
{
    QList<TranscodeHint> hints;
    if (codec == ResolvedVideoCodec::prores || !videoInfo)
        return hints;
    const SourcePixelFormat source = videoInfo->sourcePixelFormat();
    // With an unknown pixel format the depth cannot be relied on, so this one hint replaces the
    // others.
    if (source.chroma == ChromaSubsampling::unknown)
        return {TranscodeHint::unknownPixelFormat()};
    const int depth = source.bitDepth;
    if (codec == ResolvedVideoCodec::av1) {
        if (depth >= 11)
            hints.append(TranscodeHint::highBitDepth(depth, 10));
    } else {
        if (depth >= 11)
            hints.append(TranscodeHint::highBitDepth(depth, 8));
        else if (depth == 9 || depth == 10)
            hints.append(TranscodeHint::tenBit());
    }
    // Independent of the depth: a 12-bit 4:4:4 source gives two hints.
    if (source.chroma == ChromaSubsampling::chroma444)
        hints.append(TranscodeHint::chroma444());
    return hints;
}

// Sizes are compared by the shorter side, so that 1080 means the same for 1920x1080 and 1080x1920.
// A width or height below 1 counts as unknown.
std::optional<qint64> sourceShortEdge(const VideoInfo *videoInfo)
{
    if (!videoInfo || videoInfo->width < 1 || videoInfo->height < 1)
        return std::nullopt;
    return std::min<qint64>(videoInfo->width, videoInfo->height);
}

// A square picture is not portrait and so is scaled by its height.
bool sourceIsPortrait(const VideoInfo &videoInfo)
{
    return videoInfo.width < videoInfo.height;
}

// An equal size is no upscale, and neither is an unknown one: the answer is then false rather than
// a guess.
bool isUpscale(const SegmentExportSettings &settings, const VideoInfo *videoInfo)
{
    const auto edge = sourceShortEdge(videoInfo);
    return settings.size && edge && *edge < *settings.size;
}

// Decides in audioArgs between ALAC and AAC for sound that the container is not taken to carry as
// it is.
bool isLosslessAudio(const QString &codecName)
{
    const QString c = codecName.toLower();
    return c.startsWith(QLatin1String("pcm_")) || c == QLatin1String("truehd") || c == QLatin1String("dts")
        || c == QLatin1String("flac") || c == QLatin1String("alac");
}

// PCM depends on the container: pcm_s16le is copied into mov, while in mp4 this answers false and
// audioArgs turns it into ALAC.
bool containerSupports(const QString &audioCodec, ExportFormat container)
{
    static const QStringList carried = {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("ac3"),
                                        QStringLiteral("eac3"), QStringLiteral("alac")};
    const QString c = audioCodec.toLower();
    if (carried.contains(c))
        return true;
    return container == ExportFormat::mov && c.startsWith(QLatin1String("pcm_"));
}

// The comparison is case-sensitive, unlike in the functions above, so the name has to come in
// ffmpeg's lower-case spelling. A codec not in the table, such as pcm_s16be, goes into Matroska
// audio, which holds nearly any codec.
QString audioFileExtension(const QString &codecName)
{
    struct Entry {
        const char *codec;
        const char *extension;
    };
    static constexpr Entry table[] = {
        {"aac", ".aac"},       {"mp3", ".mp3"},       {"opus", ".opus"},     {"vorbis", ".ogg"},
        {"flac", ".flac"},     {"alac", ".m4a"},      {"pcm_s16le", ".wav"}, {"pcm_s24le", ".wav"},
        {"pcm_s32le", ".wav"}, {"pcm_f32le", ".wav"}, {"pcm_f64le", ".wav"}, {"pcm_u8", ".wav"},
        {"ac3", ".ac3"},       {"eac3", ".eac3"},     {"dts", ".dts"},       {"wavpack", ".wv"},
    };
    for (const Entry &e : table) {
        if (codecName == QLatin1String(e.codec))
            return QString::fromLatin1(e.extension);
    }
    return QStringLiteral(".mka");
}

// Bare AAC, AC-3 and E-AC-3 streams have no place for a start delay, but an M4A can hold it in its
// edit list, so these codecs leave the extension audioFileExtension would give. ALAC has ".m4a"
// either way.
QString delayKeepingAudioFileExtension(const QString &codecName)
{
    // MP3 keeps its delay in the LAME header, Opus and Vorbis in their Ogg
    // headers; FLAC and PCM have none. Matroska would lose it as the bare
    // stream does.
    for (const char *codec : {"aac", "ac3", "eac3", "alac"}) {
        if (codecName == QLatin1String(codec))
            return QStringLiteral(".m4a");
    }
    return audioFileExtension(codecName);
}

// --- Argument groups ---------------------------------------------------------

QStringList metadataArgs(bool preserveMetadata, bool faststart)
{
    // "-map_metadata 0" takes the global metadata from the first input and "-1" drops it. Without
    // use_metadata_tags the MOV/MP4 muxer leaves out keys beyond the ones it knows, so it
    // accompanies kept metadata.
    if (preserveMetadata) {
        return {QStringLiteral("-map_metadata"), QStringLiteral("0"), QStringLiteral("-movflags"),
                faststart ? QStringLiteral("+faststart+use_metadata_tags") : QStringLiteral("use_metadata_tags")};
    }
    if (faststart)
        return {QStringLiteral("-map_metadata"), QStringLiteral("-1"), QStringLiteral("-movflags"),
                QStringLiteral("+faststart")};
    return {QStringLiteral("-map_metadata"), QStringLiteral("-1")};
}

// `size` is the target for the short edge: 1080 gives "scale=1080:-2" for a portrait picture and
// "scale=-2:1080" otherwise, and the other side follows from the aspect ratio.
QString scaleFilter(qint64 size, bool isPortrait)
{
    // Odd sizes go down to the next even one, 721 to 720. Sizes of 3 or less, zero and negative
    // ones included, end at 2, the smallest even size.
    qint64 even = size - size % 2; // toward zero
    if (even < 3)
        even = 2;
    // Keeping the aspect ratio recomputes the free side after "-2" has made it
    // even (214x160 to 720 lines gives 963), and the encoders take only even
    // sizes: the result is made even again.
    if (isPortrait)
        return QStringLiteral("scale=") + num(even)
               + QStringLiteral(":-2:force_original_aspect_ratio=decrease:force_divisible_by=2");
    return QStringLiteral("scale=-2:") + num(even)
           + QStringLiteral(":force_original_aspect_ratio=decrease:force_divisible_by=2");
}

QString formatFPS(double fps)
{
    if (!std::isfinite(fps))
        return {};
    QString text = QString::number(fps, 'f', 3); // always the C locale
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

// Gives the value for "-vf", scaling first and then the rate, or an empty string when the source
// already fits. makeStructuredPlan leaves "-vf" out in that case.
QString videoFilter(const SegmentExportSettings &settings, const VideoInfo *videoInfo)
{
    QStringList filters;
    if (settings.size) {
        const auto edge = sourceShortEdge(videoInfo);
        // Scaling is skipped just when the short edge is known to match. For a source of unknown
        // size the filter is added in its landscape form.
        if (!(edge && *edge == *settings.size))
            filters.append(scaleFilter(*settings.size, edge ? sourceIsPortrait(*videoInfo) : false));
    }
    // A rate that is not finite and above 0 asks for nothing ffmpeg could do:
    // the source's rate is kept.
    if (settings.fps && isUsableRate(*settings.fps)) {
        const double fps = *settings.fps;
        // The tolerance absorbs rounding of broadcast rates: 30000/1001 is 29.97003, so a wish for
        // 29.97 adds no filter, while 30 differs by about 0.03 and does.
        const bool same = videoInfo && videoInfo->frameRate > 0 && std::fabs(videoInfo->frameRate - fps) <= 0.001;
        if (!same)
            filters.append(QStringLiteral("fps=") + formatFPS(fps));
    }
    return filters.join(QLatin1Char(','));
}

// Turns the keyframe distance from seconds into frames, as "-g" wants it. No value means that "-g"
// is left out and the encoder keeps its own default.
std::optional<qint64> keyframeValue(const SegmentExportSettings &settings, const VideoInfo *videoInfo)
{
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!settings.keyframeSeconds || !(*settings.keyframeSeconds > 0))
        return std::nullopt;
    // 30 serves only when neither the settings nor a source give a rate. A source that is present
    // but has an unusable rate gives no value rather than one based on 30.
    double rate = 30;
    if (settings.fps) {
        if (!isUsableRate(*settings.fps))
            return std::nullopt;
        // The chosen rate goes before the source's, because the encoder counts frames after the
        // fps filter.
        rate = *settings.fps;
    } else if (videoInfo) {
        if (!isUsableRate(videoInfo->frameRate))
            return std::nullopt;
        rate = videoInfo->frameRate;
    }
    // Two seconds at 29.97 make 59.94 frames, rounded to 60.
    const double frames = std::round(*settings.keyframeSeconds * rate);
    if (std::isnan(frames))
        return std::nullopt;
    // Compared as a double, because converting a value too large for qint64 is undefined; an
    // infinite distance ends here as well.
    if (frames >= double(kMaxKeyframeInterval))
        return kMaxKeyframeInterval;
    // A very short distance still gives a valid interval: 0.01 s at 30 frames per second rounds to
    // 0 and becomes 1.
    return std::max<qint64>(1, qint64(frames));
}

// The engine the settings select goes first, then the first one in their list. No value means that
// the software encoder is used.
std::optional<HardwareEngineSetting> selectedHardwareSetting(const SegmentExportSettings &settings,
                                                             ResolvedVideoCodec codec, const VideoInfo *)
{
    if (!supportsHardwarePath(codec))
        return std::nullopt;
    if (auto selected = settings.selectedHardware())
        return selected;
    if (!settings.hardwareEngines.isEmpty())
        return settings.hardwareEngines.first();
    return std::nullopt;
}

// Maps quality 1 to 100, higher being better, onto the quantizer scale, where lower is better: 100
// gives 1, 75 gives 14, 50 gives 26 and 1 gives 51. Values outside the range are clamped first, so
// 0 counts as 1.
qint64 hardwareQuantizer(qint64 quality)
{
    const qint64 q = std::clamp<qint64>(quality, 1, 100);
    const qint64 qp = qint64(std::round(51.0 - double(q) / 2.0));
    return std::clamp<qint64>(qp, 1, 51);
}

qint64 bitrateKbps(double mbps)
{
    // The default is a number, so this calls itself once at most.
    if (std::isnan(mbps))
        return bitrateKbps(kDefaultBitrateMbps);
    const double k = std::round(mbps * 1000.0);
    // Tested before the conversion, which is undefined for a double beyond qint64; infinity gets
    // the ceiling too.
    if (k >= double(kMaxBitrateKbps))
        return kMaxBitrateKbps;
    // Negative values are raised to 0 while still a double, for the same reason, and then to 1,
    // since a rate of 0 would not ask for a target. 2.5 Mbit/s gives 2500, and 0 gives 1.
    return std::max<qint64>(1, qint64(std::max(k, 0.0)));
}

// The scale depends on the codec: a CRF of 60 stays for AV1 and becomes 51 for H.264 and HEVC. The
// codec must therefore be resolved before the value is clamped.
qint64 clampedCRF(qint64 crf, ResolvedVideoCodec codec)
{
    return std::clamp<qint64>(crf, 0, codec == ResolvedVideoCodec::av1 ? 63 : 51);
}

// Covers the numeric presets of SVT-AV1, where a higher number is faster.
qint64 clampedAV1Speed(qint64 speed)
{
    return std::clamp<qint64>(speed, 0, 13);
}

// Unset fields get defaults here: CRF mode, preset medium, CRF 23 for H.264 and HEVC and 35 for
// AV1. The values are clamped again because not all settings have been through rebuild's clamping,
// which leaves preserved raw ones untouched.
QStringList softwareRateControlArgs(const SegmentExportSettings &settings, ResolvedVideoCodec codec)
{
    const RateControlMode mode = settings.rateControlMode.value_or(RateControlMode::crf);
    const QString preset = rawValue(settings.preset.value_or(EncoderPreset::medium));
    const QString speed = num(clampedAV1Speed(settings.av1Speed));
    const qint64 k = kbpsOf(settings.bitrate);
    switch (codec) {
    case ResolvedVideoCodec::h264:
    case ResolvedVideoCodec::hevc:
        if (mode == RateControlMode::crf)
            return {QStringLiteral("-crf"), num(std::clamp<qint64>(settings.crf.value_or(23), 0, 51)),
                    QStringLiteral("-preset"), preset};
        // The maximum equals the target and the buffer holds two seconds of it: 8 Mbit/s gives
        // "-b:v 8000k -maxrate 8000k -bufsize 16000k".
        return {QStringLiteral("-b:v"), kbps(k), QStringLiteral("-maxrate"), kbps(k), QStringLiteral("-bufsize"),
                kbps(doubled(k)), QStringLiteral("-preset"), preset};
    case ResolvedVideoCodec::av1:
        if (mode == RateControlMode::crf)
            return {QStringLiteral("-crf"), num(std::clamp<qint64>(settings.crf.value_or(35), 0, 63)),
                    QStringLiteral("-preset"), speed};
        // No "-maxrate": SVT-AV1 (1.4, with ffmpeg 5.1) refuses a maximum equal
        // to the target ("Max Bitrate must be greater than Target Bitrate") and
        // the encode fails; without it the target rate is kept.
        return {QStringLiteral("-b:v"), kbps(k), QStringLiteral("-bufsize"), kbps(doubled(k)),
                QStringLiteral("-rc"), QStringLiteral("2"), QStringLiteral("-preset"), speed};
    // ProRes has no target to set: its data rate follows from the profile, which
    // softwareEncoderArgs passes.
    case ResolvedVideoCodec::prores:
        return {};
    }
    return {};
}

// Gives the same two modes, quality or bit rate, in the option names of the chosen engine. The
// quality is turned into a quantizer once, so engines share one scale; unset it is 50, which makes
// 26.
QStringList hardwareRateControlArgs(ResolvedVideoCodec codec, HardwareEngine engine,
                                    const HardwareEngineSetting &setting)
{
    if (codec == ResolvedVideoCodec::prores)
        return {};
    const bool quality = setting.mode == HardwareControlMode::quality;
    const qint64 q = setting.quality.value_or(50);
    const QString qp = num(hardwareQuantizer(q));
    const qint64 k = kbpsOf(setting.bitrateMbps);
    QStringList args;
    switch (engine) {
    case HardwareEngine::videotoolbox:
        // VA-API: "-q:v" would reach the driver scaled as a lambda and clip to
        // the worst quantizer, so the quality goes in as a constant quantizer.
        if (quality)
            args = {QStringLiteral("-rc_mode"), QStringLiteral("CQP"), QStringLiteral("-qp"), qp};
        else
            args = {QStringLiteral("-b:v"), kbps(k)};
        break;
    // In quality mode "-b:v 0" lifts ffmpeg's default bit rate, which would otherwise hold the
    // constant quality back.
    case HardwareEngine::nvenc:
        if (quality)
            args = {QStringLiteral("-rc"), QStringLiteral("vbr"), QStringLiteral("-cq"), qp, QStringLiteral("-b:v"),
                    QStringLiteral("0"), QStringLiteral("-preset"), QStringLiteral("p5")};
        else
            args = {QStringLiteral("-rc"), QStringLiteral("cbr"), QStringLiteral("-b:v"), kbps(k),
                    QStringLiteral("-maxrate"), kbps(k), QStringLiteral("-bufsize"), kbps(doubled(k)),
                    QStringLiteral("-preset"), QStringLiteral("p5")};
        break;
    // No mode is named here: ffmpeg's QSV encoder works it out from the options, and an equal
    // target and maximum ask for a constant rate.
    case HardwareEngine::qsv:
        if (quality)
            args = {QStringLiteral("-global_quality"), qp, QStringLiteral("-preset"), QStringLiteral("medium")};
        else
            args = {QStringLiteral("-b:v"), kbps(k), QStringLiteral("-maxrate"), kbps(k), QStringLiteral("-bufsize"),
                    kbps(doubled(k)), QStringLiteral("-preset"), QStringLiteral("medium")};
        break;
    case HardwareEngine::amf:
        if (quality)
            args = {QStringLiteral("-rc"), QStringLiteral("cqp"), QStringLiteral("-qp_i"), qp, QStringLiteral("-qp_p"),
                    qp, QStringLiteral("-quality"), QStringLiteral("balanced")};
        else
            args = {QStringLiteral("-rc"), QStringLiteral("cbr"), QStringLiteral("-b:v"), kbps(k),
                    QStringLiteral("-quality"), QStringLiteral("balanced")};
        break;
    }
    // Applies to H.264 on each engine. The profile chosen in the settings is not passed to this
    // function and has an effect on software encodes only.
    if (codec == ResolvedVideoCodec::h264)
        args << QStringLiteral("-profile:v") << QStringLiteral("high");
    return args;
}

const QStringList &preservedSoftwarePixelFormats()
{
    static const QStringList formats = {QStringLiteral("yuv420p"), QStringLiteral("nv12"), QStringLiteral("nv21")};
    return formats;
}

// An 8-bit 4:2:0 source of limited range keeps its layout, so nv12 stays nv12 and needs no
// conversion. Ten-bit, full-range, 4:2:2 and 4:4:4 sources are converted to yuv420p.
QString softwarePixelFormat(const SourcePixelFormat &source, ResolvedVideoCodec)
{
    const QString name = source.pixFmt.toLower();
    if (source.chroma == ChromaSubsampling::chroma420 && source.bitDepth <= 8 && !source.isFullRange
        && preservedSoftwarePixelFormats().contains(name))
        return name;
    return QStringLiteral("yuv420p");
}

// Just the highest profile has a name of its own here; the others go by their raw value.
QString proResVideoToolboxProfile(ProResProfile profile)
{
    return profile == ProResProfile::x4444xq ? QStringLiteral("xq") : rawValue(profile);
}

QStringList softwareEncoderArgs(ResolvedVideoCodec codec, const SegmentExportSettings &settings,
                                const SourcePixelFormat &source, bool)
{
    QStringList args = {QStringLiteral("-c:v"), ResolvedVideoCodecs::softwareEncoder(codec)};
    switch (codec) {
    case ResolvedVideoCodec::h264:
        // With another or no profile the option is left out, and the encoder chooses one to fit
        // the pixel format.
        if (settings.profile == ExportProfile::high)
            args << QStringLiteral("-profile:v") << QStringLiteral("high");
        else if (settings.profile == ExportProfile::main)
            args << QStringLiteral("-profile:v") << QStringLiteral("main");
        args << QStringLiteral("-pix_fmt") << softwarePixelFormat(source, codec);
        break;
    case ResolvedVideoCodec::hevc:
        // "hvc1" is the sample entry Apple's players expect; ffmpeg would write "hev1" by default.
        // The main profile is 8-bit 4:2:0, which matches what softwarePixelFormat returns.
        args << QStringLiteral("-tag:v") << QStringLiteral("hvc1") << QStringLiteral("-profile:v")
             << QStringLiteral("main") << QStringLiteral("-pix_fmt") << softwarePixelFormat(source, codec);
        break;
    case ResolvedVideoCodec::av1:
        // Sources above 8 bits are written in 10, so a 12-bit one is reduced to 10, as
        // transcodeHints reports.
        args << QStringLiteral("-pix_fmt")
             << (source.bitDepth <= 8 ? QStringLiteral("yuv420p") : QStringLiteral("yuv420p10le"));
        break;
    case ResolvedVideoCodec::prores:
        // ProRes is written in 10 bits whatever the source's depth; 4:4:4 colour is kept, and
        // other sources become 4:2:2.
        args << QStringLiteral("-profile:v") << ffmpegValue(settings.proresProfile) << QStringLiteral("-pix_fmt")
             << (source.is444() ? QStringLiteral("yuv444p10le") : QStringLiteral("yuv422p10le"));
        break;
    }
    return args;
}

QStringList hardwareEncoderArgs(ResolvedVideoCodec codec, HardwareEngine engine, const SegmentExportSettings &settings,
                                const SourcePixelFormat &source, bool isPreview)
{
    // A codec without a hardware encoder gets the complete software arguments, so that the call
    // still names a usable encoder.
    if (!supportsHardwarePath(codec))
        return softwareEncoderArgs(codec, settings, source, isPreview);
    const bool hevc = codec == ResolvedVideoCodec::hevc;
    QStringList args;
    if (isLocalVaapi(engine)) {
        // The upload filter hands VA-API surfaces to the encoder, so no -pix_fmt.
        args << QStringLiteral("-vaapi_device") << QString::fromLatin1(vaapiDevice) << QStringLiteral("-c:v")
             << hardwareEncoderName(codec);
        if (hevc)
            args << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
        return args;
    }
    QString suffix;
    switch (engine) {
    case HardwareEngine::nvenc: suffix = QStringLiteral("_nvenc"); break;
    case HardwareEngine::qsv: suffix = QStringLiteral("_qsv"); break;
    case HardwareEngine::amf: suffix = QStringLiteral("_amf"); break;
    case HardwareEngine::videotoolbox: break;
    }
    // Joins the codec and the engine's suffix, as in "hevc_nvenc" or "h264_qsv".
    args << QStringLiteral("-c:v") << ((hevc ? QStringLiteral("hevc") : QStringLiteral("h264")) + suffix);
    if (hevc)
        args << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    // The engines other than the local one are fed 8-bit 4:2:0, so a 10-bit source loses depth
    // here just as in software.
    args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    return args;
}

// The first rule that fits wins: an AAC rate set by the audio mode, a copy where the container
// takes the codec, ALAC for lossless sound, and AAC at 320k for the rest. In mp4, truehd thus
// becomes ALAC and opus becomes AAC.
QStringList audioArgs(const SegmentExportSettings &settings, ExportFormat container, const QString &sourceAudioCodec,
                      bool isPreview)
{
    // Goes before the copy, so sound that is already AAC is encoded again when the mode names a
    // rate.
    if (auto k = aacBitrateKbps(settings.audioMode))
        return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), kbps(*k)};
    const QString codec = sourceAudioCodec.toLower();
    // With the codec unknown, a real run passes no audio arguments and leaves the choice to
    // ffmpeg, while the preview shows a copy.
    if (codec.isEmpty())
        return isPreview ? QStringList{QStringLiteral("-c:a"), QStringLiteral("copy")} : QStringList{};
    if (containerSupports(codec, container))
        return {QStringLiteral("-c:a"), QStringLiteral("copy")};
    if (isLosslessAudio(codec))
        return {QStringLiteral("-c:a"), QStringLiteral("alac")};
    return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("320k")};
}

// Computes the arguments from the fields alone and does not look at snapshots. By default the
// settings decide between hardware and software; makeResolvedSnapshots uses `forcedEngine` and
// `forceSoftware` to get the list of one particular path instead.
ExportCommandPlan makeStructuredPlan(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                     const QString &sourceAudioCodec, bool isPreview,
                                     std::optional<HardwareEngine> forcedEngine, bool forceSoftware)
{
    ExportCommandPlan plan;
    // Set before the switch, so that the early returns carry the user's extra arguments too.
    plan.extraArgs = settings.extraParams;
    switch (settings.type) {
    case ExportType::master:
        plan.metadataArgs = metadataArgs(settings.preserveMetadata, settings.faststart);
        plan.videoArgs = {QStringLiteral("-c"), QStringLiteral("copy")};
        return plan;
    case ExportType::audio:
        // No "-movflags" here: the extension of an audio file follows its codec, so its container
        // need not be MOV or MP4.
        plan.metadataArgs = {QStringLiteral("-map_metadata"),
                             settings.preserveMetadata ? QStringLiteral("0") : QStringLiteral("-1")};
        plan.videoArgs = {QStringLiteral("-vn"), QStringLiteral("-acodec"), QStringLiteral("copy")};
        return plan;
    case ExportType::proxy:
        return plan;
    case ExportType::custom:
    case ExportType::userPreset:
    case ExportType::builtinPreset:
    case ExportType::unknownPreset:
        break;
    }

    const ResolvedVideoCodec codec = resolvedCodec(settings, videoInfo);
    const ExportFormat container = resolvedContainer(settings, videoInfo);
    const SourcePixelFormat source = videoInfo ? videoInfo->sourcePixelFormat() : unknownSource();

    // Staying empty means software. A forced engine is taken only if the settings list it with
    // valid values; otherwise the software arguments are built.
    std::optional<HardwareEngineSetting> hardware;
    if (!forceSoftware && settings.useHardwareEncoder && supportsHardwarePath(codec)) {
        if (forcedEngine) {
            for (const auto &s : settings.hardwareEngines) {
                if (s.engine == *forcedEngine && s.isValid()) {
                    hardware = s;
                    break;
                }
            }
        } else {
            hardware = selectedHardwareSetting(settings, codec, videoInfo);
        }
    }

    QString filter = videoFilter(settings, videoInfo);
    if (hardware && isLocalVaapi(hardware->engine)) {
        const QString upload = QString::fromLatin1(vaapiUploadFilter);
        // The upload has to come last: scale and fps work on frames in main memory, and the
        // encoder takes the surfaces the upload makes of them.
        filter = filter.isEmpty() ? upload : filter + QLatin1Char(',') + upload;
    }
    if (!filter.isEmpty())
        plan.videoArgs << QStringLiteral("-vf") << filter;

    // The rate control and the encoder must come from the same branch, because the option names of
    // one encoder mean nothing, or something else, to another.
    if (hardware) {
        plan.videoArgs += hardwareRateControlArgs(codec, hardware->engine, *hardware);
        plan.encoderArgs = hardwareEncoderArgs(codec, hardware->engine, settings, source, isPreview);
    } else {
        plan.videoArgs += softwareRateControlArgs(settings, codec);
        plan.encoderArgs = softwareEncoderArgs(codec, settings, source, isPreview);
    }
    if (auto g = keyframeValue(settings, videoInfo))
        plan.videoArgs << QStringLiteral("-g") << num(*g);

    plan.metadataArgs = metadataArgs(settings.preserveMetadata, settings.faststart);
    // Takes the resolved container, not the one in the settings: PCM from a ProRes source is
    // copied because its file is mov, even if mp4 was chosen.
    plan.audioArgs = audioArgs(settings, container, sourceAudioCodec, isPreview);
    return plan;
}

// --- Settings from presets, normalisation, snapshots -------------------------

std::optional<SegmentExportSettings> buildPresetExportParams(ExportType type, const VideoInfo *)
{
    // Gives records for the stream and special types alone; encode presets come from the two
    // builders below.
    if (!ExportTypes::isStreamOrSpecialExport(type))
        return std::nullopt;
    SegmentExportSettings s = currentVersionSettings(type);
    s.preset = EncoderPreset::medium;
    return s;
}

std::optional<SegmentExportSettings> buildBuiltInPresetExportParams(const QString &presetID,
                                                                    const VideoInfo *videoInfo)
{
    // An unknown preset ID gives no settings, rather than a record with defaults.
    const auto spec = ExportPresetCatalog::spec(presetID);
    if (!spec)
        return std::nullopt;
    SegmentExportSettings s = currentVersionSettings(ExportType::builtinPreset);
    s.format = spec->container;
    s.size = spec->targetShortEdge;
    s.codec = spec->codec;
    s.audioMode = spec->audioMode;
    s.preset = spec->software.preset;
    s.av1Speed = spec->software.av1Speed;
    s.proresProfile = spec->proresProfile;
    s.rateControlMode = spec->software.mode;
    s.crf = spec->software.crf;
    s.bitrate = spec->software.bitrateMbps.value_or(kDefaultBitrateMbps);
    s.hardwareEngines = spec->hardware;
    // Only permits hardware: makeStructuredPlan still uses software for AV1 and ProRes, or when no
    // engine is listed.
    s.useHardwareEncoder = true;
    s.downgradeEnabled = spec->downgrade;
    s.faststart = spec->faststart;
    s.presetId = spec->presetID;

    // Needs `codec` to be set already, and depends on the source when that is "follow".
    const ResolvedVideoCodec codec = resolvedCodec(s, videoInfo);
    // The preset's CRF is adjusted to the codec it resolved to, since equal numbers do not mean
    // equal quality across codecs. It must precede rebuild, which clamps the result.
    if (spec->software.crf)
        s.crf = ExportPresetCatalog::adjustedCRF(*spec->software.crf, codec);
    s = rebuild(s, videoInfo);
    // Stamped after rebuild, so the frozen arguments hold the corrected values. The audio codec is
    // not known here, hence the empty name and the incomplete mark.
    if (videoInfo)
        s = stampSnapshots(s, *videoInfo, QString(), false);
    return s;
}

// Copies the preset's fields into a record of its own, so the preset itself is not changed by what
// rebuild corrects. A snapshot is added only if it is asked for and a source is given.
SegmentExportSettings userPresetToSegmentExportSettings(const UserExportPreset &preset, const VideoInfo *videoInfo,
                                                        bool includeSnapshot)
{
    SegmentExportSettings s = currentVersionSettings(ExportType::userPreset);
    s.format = preset.format;
    s.size = preset.size;
    s.fps = preset.fps;
    s.codec = preset.codec;
    s.audioMode = preset.audioMode;
    s.keyframeSeconds = preset.keyframeSeconds;
    s.profile = preset.profile;
    s.preset = preset.preset;
    s.av1Speed = preset.av1Speed;
    s.proresProfile = preset.proresProfile;
    s.rateControlMode = preset.rateControlMode;
    s.crf = preset.crf;
    s.bitrate = preset.bitrate;
    s.engine = preset.engine;
    s.hardwareEngines = preset.hardwareEngines;
    s.useHardwareEncoder = preset.useHardwareEncoder;
    s.downgradeEnabled = preset.downgradeEnabled;
    s.faststart = preset.faststart;
    s.presetId = preset.id;
    s.presetNameSnapshot = preset.name;
    s.extraParams = preset.extraParams;
    s.preserveMetadata = preset.preserveMetadata;
    s = rebuild(s, videoInfo);
    if (includeSnapshot && videoInfo)
        s = stampSnapshots(s, *videoInfo, QString(), false);
    return s;
}

SegmentExportSettings rebuild(const SegmentExportSettings &settings, const VideoInfo *videoInfo)
{
    // Preserved raw settings pass through untouched, version included: executionMode runs them
    // from their snapshot, not from these fields.
    if (settings.preservedRawSettings)
        return settings;
    SegmentExportSettings s = settings;
    s.paramVersion = 2;
    // Writes down what resolvedCodec would fall back to anyway, so a vp9 source leaves an explicit
    // H.264 in the record instead of "follow".
    if (s.codec == ExportCodec::follow && !supportsFollowSource(videoInfo))
        s.codec = ExportCodec::h264;
    s.hardwareEngines = HardwareEngineSettings::normalize(s.hardwareEngines);
    if (ExportTypes::isStreamOrSpecialExport(s.type))
        return s;
    const ResolvedVideoCodec codec = resolvedCodec(s, videoInfo);
    // Makes the stored format agree with resolvedContainer. CRF and speed are left as they are,
    // since ProRes uses neither.
    if (codec == ResolvedVideoCodec::prores) {
        s.format = ExportFormat::mov;
    } else {
        // An unset CRF stays unset, so that softwareRateControlArgs still applies the codec's
        // default.
        if (s.crf)
            s.crf = clampedCRF(*s.crf, codec);
        s.av1Speed = clampedAV1Speed(s.av1Speed);
    }
    return s;
}

SegmentExportSettings stampSnapshots(const SegmentExportSettings &settings, const VideoInfo &videoInfo,
                                     const QString &sourceAudioCodec, bool isComplete, const QDateTime &now)
{
    // These types are computed from their fields in executionMode before a snapshot is looked at,
    // so none is stored.
    if (ExportTypes::isStreamOrSpecialExport(settings.type))
        return settings;
    // Whole seconds: the stored date form has no fraction, so a record read
    // back from the project file equals the one that was written.
    QDateTime createdAt = now.toUTC();
    createdAt.setTime(QTime(createdAt.time().hour(), createdAt.time().minute(), createdAt.time().second()));
    SegmentExportSettings s = settings;
    s.resolvedSnapshots = makeResolvedSnapshots(settings, &videoInfo, sourceAudioCodec, isComplete, createdAt);
    // At version 1 executionMode would answer legacySettings and not get as far as the new
    // snapshot.
    s.paramVersion = 2;
    return s;
}

// Freezes one argument list per way the export could run: each hardware engine in the order of the
// settings, then software if falling back is allowed. Two engines with downgrade on give three
// paths; AV1 gives a single software path even with hardware switched on.
ResolvedExportSnapshots makeResolvedSnapshots(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                              const QString &sourceAudioCodec, bool isComplete,
                                              const QDateTime &createdAt)
{
    const ResolvedVideoCodec codec = resolvedCodec(settings, videoInfo);
    ResolvedExportSnapshots snap;
    snap.version = 1;
    snap.sourceSignature = SourceSignature::make(videoInfo, sourceAudioCodec);
    snap.container = resolvedContainer(settings, videoInfo);
    snap.hardwareEnabled = settings.useHardwareEncoder && supportsHardwarePath(codec);
    snap.downgradeEnabled = settings.downgradeEnabled;
    snap.isComplete = isComplete;
    snap.createdAt = createdAt;

    QList<HardwareEngineSetting> working = HardwareEngineSettings::normalize(settings.hardwareEngines);
    // Affects the stored engine order only: supportsHardwarePath is false for ProRes, so its one
    // path is the software one.
    if (codec == ResolvedVideoCodec::prores) {
        working.erase(std::remove_if(working.begin(), working.end(),
                                     [](const HardwareEngineSetting &s) {
                                         return s.engine != HardwareEngine::videotoolbox;
                                     }),
                      working.end());
    }
    for (const auto &s : working)
        snap.engineOrder.append(s.engine);

    // Runs the plan once per path. A software path also forces software, as an empty engine alone
    // would let the settings pick hardware again.
    auto path = [&](ResolvedPathKind kind, std::optional<HardwareEngine> engine) {
        const ExportCommandPlan plan = makeStructuredPlan(settings, videoInfo, sourceAudioCodec, false, engine,
                                                          kind == ResolvedPathKind::software);
        ResolvedPathSnapshot p;
        p.kind = kind;
        p.engine = engine;
        p.args = plan.effectiveArgs();
        // A path without arguments is not marked complete even in a complete snapshot.
        p.isComplete = isComplete && !p.args.isEmpty();
        return p;
    };
    // With hardware on, no engine listed and no downgrade, the list stays empty, which
    // executionMode reports as snapshotUnusable.
    if (snap.hardwareEnabled) {
        for (const auto &s : working)
            snap.paths.append(path(ResolvedPathKind::hardware, s.engine));
        if (settings.downgradeEnabled)
            snap.paths.append(path(ResolvedPathKind::software, std::nullopt));
    } else {
        snap.paths.append(path(ResolvedPathKind::software, std::nullopt));
    }
    return snap;
}

// --- Plan of one segment -----------------------------------------------------

std::optional<ExportCommandPlan> makePlan(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                          const QString &sourceAudioCodec, bool isPreview,
                                          const std::optional<ResolvedPathSnapshot> &snapshotPath)
{
    // A frozen path is one flat list, so it goes whole into the video group and the other groups
    // stay empty; splitting it again could change the order of its options.
    auto fromPath = [](const ResolvedPathSnapshot &path) {
        ExportCommandPlan plan;
        plan.videoArgs = path.args;
        return plan;
    };
    // A path handed in skips executionMode, the comparison with the source included, so the caller
    // must have settled that the path fits.
    if (snapshotPath)
        return fromPath(*snapshotPath);
    switch (executionMode(settings, videoInfo, sourceAudioCodec)) {
    case ExportExecutionMode::structured:
        return makeStructuredPlan(settings, videoInfo, sourceAudioCodec, isPreview);
    case ExportExecutionMode::snapshot:
        if (settings.resolvedSnapshots) {
            if (auto path = settings.resolvedSnapshots->selectedPath(videoInfo, sourceAudioCodec))
                return fromPath(*path);
        }
        return std::nullopt;
    // Old-version settings, a missing or unusable snapshot and a changed source give no plan, and
    // the caller has to handle the empty result.
    default:
        return std::nullopt;
    }
}

} // namespace ExportParamsBuilder
