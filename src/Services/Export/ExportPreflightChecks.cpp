/*
 * Judges one export request before it runs and turns what it finds into localized issues, each
 * with a severity, a message and a suggested fix. The functions keep no state: media details,
 * hardware availability and the source's audio codec arrive in Facts, and the planning code is
 * asked what the real command would do. issues() is the main path, going from the copy and track
 * checks through the execution mode to codec, size, rate, hardware, sound and file-size checks.
 * needsHardwareCheck() tells a caller whether the hardware answer in Facts will matter, so it
 * belongs before issues(). The short-segment, clock-jump and shortened-name issues are not part of
 * issues(); a caller asks for them separately.
 */
#include "Services/Export/ExportPreflightChecks.h"

#include "Foundation/TimeUtils.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Preflight.h"
#include "Localization/L10nPlatformKeys.h"
#include "Models/Export/ExportExecutionMode.h"
#include "Models/Export/ExportPreflightSeverity.h"
#include "Planning/ExportFileNaming.h"
#include "Planning/ExportOutputCommand.h"
#include "Planning/ExportOutputName.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/ExportTrackTexts.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace ExportPreflightChecks {

namespace {

// The largest byte count a double converts to without overflow.
constexpr double maxBytes = 9.0e18;

// A byte count from a double: none for anything not finite or not above 0.
std::optional<qint64> clampedBytes(double value)
{
    // The bound is one whole byte, so 0.4 gives none instead of a count of 0. NaN has to be caught
    // by isfinite, because it compares false with everything and would pass the second test.
    if (!std::isfinite(value) || value < 1)
        return std::nullopt;
    // The cap comes before the cast because converting a double outside the range of qint64 is
    // undefined behaviour. A value of 1e20 becomes 9.0e18, and 12.9 is cut to 12.
    return qint64(std::min(value, maxBytes));
}

// Looks up a key written in place as a literal. Keys that have a constant in L10nKeys or
// L10nPlatformKeys go to L10n::text directly.
QString text(const char *key, const QList<FormatArg> &arguments = {})
{
    const L10nKey k(QString::fromLatin1(key));
    return arguments.isEmpty() ? L10n::text(k) : L10n::text(k, arguments);
}

// With `withSegment` false the issue still carries the segment's name but no segment id, which
// marks a finding about the source rather than about this one segment.
ExportPreflightIssue issue(ExportPreflightSeverity severity, const ExportRequestItem &item, QString message,
                           QString fix, bool withSegment = true)
{
    ExportPreflightIssue out;
    out.severity = severity;
    out.segmentName = item.displayName;
    if (withSegment)
        out.segmentId = item.segmentId;
    out.message = std::move(message);
    out.fix = std::move(fix);
    return out;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a new hint kind is added. Only the high bit depth text takes the hint's target as an argument.
QString fixFor(const TranscodeHint &hint)
{
    switch (hint.kind) {
    case TranscodeHint::Kind::highBitDepth: return text("preflight.bitDepthDowngrade.fix", {hint.target});
    case TranscodeHint::Kind::tenBit: return text("preflight.tenBitMaster.fix");
    case TranscodeHint::Kind::chroma444: return text("preflight.chroma444.fix");
    case TranscodeHint::Kind::unknownPixelFormat: return text("preflight.pixelFormatUnknown.fix");
    }
    // Reached only by a value outside the listed kinds; the issue then has an empty fix.
    return {};
}

// The smaller side is used so that portrait and landscape compare alike: 1920x1080 and 1080x1920
// both give 1080. Missing facts or a side below 1 give none, and the upscale check is then
// skipped.
std::optional<qint64> shortEdge(const VideoInfo *info)
{
    if (!info || info->width < 1 || info->height < 1)
        return std::nullopt;
    return std::min(info->width, info->height);
}

} // namespace

// True exactly where issues() reads Facts::hardwareAvailable: an ordinary export type, hardware
// encoding asked for, structured mode and a codec other than AV1. The conditions are written out
// in both places, so a change to one needs the same change in the other.
bool needsHardwareCheck(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                        const QString &sourceAudioCodec)
{
    if (ExportTypes::isStreamOrSpecialExport(settings.type) || !settings.useHardwareEncoder)
        return false;
    // Each engine is taken as available, since the mode has to be known before anyone has found
    // out which engines work.
    const auto all = [](HardwareEngine) { return true; };
    if (ExportParamsBuilder::executionMode(settings, videoInfo, sourceAudioCodec, all)
        != ExportExecutionMode::structured)
        return false;
    return ExportParamsBuilder::resolvedCodec(settings, videoInfo) != ResolvedVideoCodec::av1;
}

namespace {

// A copied video stream ends at its cut by the MP4/MOV edit list written
// after ffmpeg (MovEditListTrim). Extra arguments that fragment the file, turn
// its edit list off or pick another container leave nothing to cut: the copy
// would end where ffmpeg stops it, with pictures of the next segment.
bool copyEndCannotBeCut(const SegmentExportSettings &settings, const Facts &facts)
{
    const ExportCommandPlan plan =
        ExportOutputCommand::argumentGroups(settings, facts.videoInfo, facts.sourceAudioCodec);
    // Only a copied video stream relies on the edit list for its end, so a plan that encodes its
    // video passes whatever its other arguments are.
    if (!ExportOutputCommand::planCopiesVideo(plan))
        return false;
    // Flag names looked for inside the value of -movflags. That value can join several flags, as
    // in "+faststart+frag_keyframe", which is why the test below is a substring search and not an
    // equality.
    static const QStringList fragmenting{QStringLiteral("frag_keyframe"), QStringLiteral("frag_custom"),
                                         QStringLiteral("frag_every_frame"), QStringLiteral("frag_discont"),
                                         QStringLiteral("empty_moov"), QStringLiteral("dash"), QStringLiteral("cmaf"),
                                         QStringLiteral("isml")};
    const QStringList arguments = plan.effectiveArgs();
    // Looks at each neighbouring pair of arguments as a possible option and its value, without
    // knowing which options take one. The bound i + 1 keeps the value in range, and an empty or
    // single-element list runs no iteration.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (option == QLatin1String("-use_editlist") && value == QLatin1String("0"))
            return true;
        if (option == QLatin1String("-f") && value != QLatin1String("mp4") && value != QLatin1String("mov"))
            return true;
        if (option.startsWith(QLatin1String("-frag_")) || option == QLatin1String("-min_frag_duration"))
            return true;
        if (option == QLatin1String("-movflags")) {
            for (const QString &flag : fragmenting) {
                if (value.contains(flag))
                    return true;
            }
        }
    }
    return false;
}

// The source's tracks the output's container cannot hold, and those it
// converts to fit: a track is never dropped without a word.
void appendTrackIssues(QList<ExportPreflightIssue> &out, const ExportRequestItem &item, const Facts &facts)
{
    const SegmentExportSettings &settings = item.settings;
    // The track selection needs the probed streams, so nothing is reported without them. Audio and
    // proxy exports are left out of this check altogether.
    if (!facts.videoInfo || settings.type == ExportType::audio || settings.type == ExportType::proxy)
        return;
    const ExportStreamSelection::Selection selection =
        ExportOutputCommand::streamSelection(settings, *facts.videoInfo, facts.sourceAudioCodec);
    QHash<int, int> numbers;
    QStringList leftOut;
    for (const ExportStreamSelection::Outcome &outcome : selection.outcomes) {
        // Counts per stream kind and before the fate is tested, so tracks that are kept use up
        // numbers too. With two audio tracks of which only the second is left out, the message
        // names number 2, not 1. A kind not met before starts at 0 in the hash, which makes its
        // first number 1.
        const int number = ++numbers[int(outcome.stream.kind)];
        if (outcome.fate == ExportStreamSelection::Fate::leftOut)
            leftOut.append(ExportTrackTexts::trackName(outcome.stream, number));
    }
    // The list keeps the targets in the order they were first met, because a QHash has no
    // dependable order and the issues would otherwise come out shuffled. Each target gets one
    // issue naming all the tracks converted to it.
    QStringList targets;
    QHash<QString, QStringList> converted;
    for (const ExportTrackTexts::Conversion &conversion : ExportTrackTexts::conversions(selection)) {
        if (!targets.contains(conversion.target))
            targets.append(conversion.target);
        converted[conversion.target].append(conversion.track);
    }
    const QString container =
        ExportParamsBuilder::resolvedOutputContainer(settings, facts.videoInfo) == ExportFormat::mov
        ? QStringLiteral("MOV")
        : QStringLiteral("MP4");
    // A copy whose picture neither MP4 nor MOV holds (VP8) is not run at all:
    // the user picks a preset that converts it for this segment.
    if (const std::optional<QString> track = ExportTrackTexts::unwritableTrack(selection)) {
        // Does not return: left-out and converted tracks are still listed after the blocking
        // issue, so the user sees everything at once.
        out.append(issue(ExportPreflightSeverity::blocking, item,
                         L10n::text(L10nKeys::Preflight::copyUnwritable, {item.displayName, *track}),
                         L10n::text(L10nKeys::Preflight::copyUnwritableFix)));
    }
    const QString separator = QStringLiteral(", ");
    if (!leftOut.isEmpty()) {
        out.append(issue(ExportPreflightSeverity::warning, item,
                         text("preflight.tracksLeftOut", {item.displayName, leftOut.join(separator), container}),
                         text("preflight.tracksLeftOut.fix")));
    }
    for (const QString &target : std::as_const(targets)) {
        // Like the sound's conversion, a matter of the source, not of the segment.
        out.append(issue(ExportPreflightSeverity::auto_, item,
                         text("preflight.tracksConverted",
                              {item.displayName, converted.value(target).join(separator), target, container}),
                         text("preflight.audioAuto.fix"), false));
    }
}

} // namespace

// Builds the issue without checking the length; the caller decides whether the segment really is
// shorter than a frame.
ExportPreflightIssue shorterThanFrameIssue(const ExportRequestItem &item)
{
    return issue(ExportPreflightSeverity::auto_, item,
                 L10n::text(L10nPlatformKeys::Export::shorterThanFrame, {item.displayName}),
                 L10n::text(L10nPlatformKeys::Export::shorterThanFrameFix));
}

// Carries no segment name or id, because the jump belongs to the source's clock and not to one
// segment. A null index, meaning the frames are not known, gives none just as an index without a
// jump does.
std::optional<ExportPreflightIssue> clockJumpIssue(const VideoFrameIndex *index)
{
    if (!index || !index->jump())
        return std::nullopt;
    ExportPreflightIssue out;
    out.severity = ExportPreflightSeverity::warning;
    out.message = L10n::text(L10nPlatformKeys::Export::clockJumpsBack, {TimeUtils::formatTime(index->jump()->at)});
    out.fix = L10n::text(L10nPlatformKeys::Export::clockJumpsBackFix);
    return out;
}

// Names the output through ExportOutputName, so the preflight's view of the name rests on the same
// rules as the naming code. Sound takes its extension from the source's audio codec, video from
// the resolved container, so Facts has to hold both before the name can be relied on.
ExportFileNaming::FileName plannedFileName(const ExportRequestItem &item, const QString &namePrefix,
                                           std::optional<qint64> outputNumber, const Facts &facts)
{
    // A numbered output of a run carries the segment's own name only; an
    // output of its own is given the default name when the segment has none.
    const std::optional<QString> &customName = outputNumber ? item.customName : item.segmentName;
    const ExportOutputName name{namePrefix, facts.creationTime, item.start, outputNumber, customName};
    if (item.settings.type == ExportType::audio)
        return name.audio(facts.sourceAudioCodec);
    return name.video(ExportParamsBuilder::resolvedOutputContainer(item.settings, facts.videoInfo));
}

std::optional<ExportPreflightIssue> shortenedNameIssue(const ExportRequestItem &item, const QString &namePrefix,
                                                       std::optional<qint64> outputNumber, const Facts &facts)
{
    if (!plannedFileName(item, namePrefix, outputNumber, facts).shortened)
        return std::nullopt;
    return issue(ExportPreflightSeverity::auto_, item,
                 L10n::text(L10nKeys::Preflight::nameShortened, {item.displayName, qint64(ExportFileNaming::maxFileNameBytes)}),
                 L10n::text(L10nKeys::Preflight::nameShortenedFix));
}

// Issues are appended in the order of the checks, and blocking ones do not stop the later checks
// except where the execution mode returns early.
QList<ExportPreflightIssue> issues(const ExportRequestItem &item, const Facts &facts)
{
    QList<ExportPreflightIssue> out;
    const SegmentExportSettings &settings = item.settings;
    if (copyEndCannotBeCut(settings, facts)) {
        out.append(issue(ExportPreflightSeverity::warning, item,
                         L10n::text(L10nPlatformKeys::Export::copyEndInexact, {item.displayName}),
                         L10n::text(L10nPlatformKeys::Export::copyEndInexactFix)));
    }
    appendTrackIssues(out, item, facts);
    // Stream and special exports have no codec, size or rate settings judged here, so they end
    // with the copy and track findings alone.
    if (ExportTypes::isStreamOrSpecialExport(settings.type))
        return out;
    const QString &name = item.displayName;
    const VideoInfo *info = facts.videoInfo;

    // Availability is left out of the mode on purpose, as in needsHardwareCheck(); a missing
    // engine gets its own issue further down.
    const auto all = [](HardwareEngine) { return true; };
    // Only structured mode goes on. In the other modes the checks below would judge structured
    // settings that do not decide the output, so one issue about the mode itself is reported and
    // the function returns.
    switch (ExportParamsBuilder::executionMode(settings, info, facts.sourceAudioCodec, all)) {
    case ExportExecutionMode::legacySettings:
        out.append(issue(ExportPreflightSeverity::blocking, item, text("preflight.legacySettings", {name}),
                         text("preflight.legacySettings.fix")));
        return out;
    case ExportExecutionMode::snapshot:
        out.append(issue(ExportPreflightSeverity::warning, item, text("preflight.snapshotFallback", {name}),
                         text("preflight.snapshotFallback.fix")));
        return out;
    case ExportExecutionMode::snapshotMissing:
    case ExportExecutionMode::snapshotUnusable:
    case ExportExecutionMode::sourceChanged:
        out.append(issue(ExportPreflightSeverity::blocking, item, text("preflight.snapshotBlocked", {name}),
                         text("preflight.snapshotBlocked.fix")));
        return out;
    case ExportExecutionMode::structured:
        break;
    }

    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(settings, info);
    const ExportFormat container = ExportParamsBuilder::resolvedContainer(settings, info);

    // Without probed facts the source's pixel layout is unknown, not suspect:
    // only the checks that need no probe run.
    if (info) {
        for (const TranscodeHint &hint : ExportParamsBuilder::transcodeHints(codec, info))
            out.append(issue(ExportPreflightSeverity::warning, item, hint.preflightMessage(name), fixFor(hint)));
    }
    if (facts.isLostPreset)
        out.append(issue(ExportPreflightSeverity::warning, item, text("preflight.lostPreset", {name}),
                         text("preflight.lostPreset.fix")));
    // An unset format counts as MP4 here, so ProRes without a chosen container is blocked as well.
    if (codec == ResolvedVideoCodec::prores && settings.format.value_or(ExportFormat::mp4) == ExportFormat::mp4)
        out.append(issue(ExportPreflightSeverity::blocking, item, text("preflight.proresMp4", {name}),
                         text("preflight.proresMp4.fix")));
    if (settings.size) {
        // `size` is compared with the short edge: asking for 1080 from a 1280x720 source gives an
        // edge of 720 and a warning, while 720 from the same source passes because the comparison
        // is strict.
        if (const auto edge = shortEdge(info); edge && *edge < *settings.size)
            out.append(issue(ExportPreflightSeverity::warning, item, text("preflight.upscale", {name, *edge}),
                             text("preflight.upscale.fix")));
    }
    // The 0.001 margin absorbs rounding in the probed rate. A source at 29.97 asked for 30 warns,
    // since 29.971 is still below 30; a source at 29.9995 does not. An unknown source rate, 0 or
    // less, skips the check.
    if (settings.fps && info && info->frameRate > 0 && std::isfinite(*settings.fps)
        && info->frameRate + 0.001 < *settings.fps)
        out.append(issue(ExportPreflightSeverity::warning, item,
                         text("preflight.fps", {name, formatFPS(*settings.fps), formatFPS(info->frameRate)}),
                         text("preflight.fps.fix")));

    // Stays true when hardware is not asked for or the codec is AV1. That does no harm to the
    // estimate below, which ignores the value in those same cases.
    bool hardwareAvailable = true;
    if (settings.useHardwareEncoder && codec != ResolvedVideoCodec::av1) {
        hardwareAvailable = facts.hardwareAvailable;
        if (!hardwareAvailable) {
            // With the downgrade allowed the export can still run in software, so this is a
            // warning; without it there is nothing to fall back on and the issue blocks.
            if (settings.downgradeEnabled)
                out.append(issue(ExportPreflightSeverity::warning, item, text("preflight.hardwareFallback", {name}),
                                 text("preflight.hardwareFallback.fix")));
            else
                out.append(issue(ExportPreflightSeverity::blocking, item, text("preflight.hardwareBlocked", {name}),
                                 text("preflight.hardwareBlocked.fix")));
        }
    }

    // An empty source codec means there is no known sound to convert, so nothing is said. The
    // target text follows the source: lossless sound stays lossless as ALAC, other sound becomes
    // AAC.
    if (settings.audioMode == ExportAudioMode::copy && !facts.sourceAudioCodec.isEmpty()
        && !ExportParamsBuilder::containerSupports(facts.sourceAudioCodec, container)) {
        const QString target = ExportParamsBuilder::isLosslessAudio(facts.sourceAudioCodec)
            ? QStringLiteral("ALAC")
            : QStringLiteral("AAC 320k");
        out.append(issue(ExportPreflightSeverity::auto_, item,
                         text("preflight.audioAuto", {name, facts.sourceAudioCodec, target}),
                         text("preflight.audioAuto.fix"), false));
    }

    // The estimate is compared with the segment's share of the source file, with 20 percent of
    // slack. For a 100,000,000-byte source of 600 s and a 60 s segment the share is 10,000,000
    // bytes and the limit 12,000,000. A constant 2 Mbps gives 60 * 2 * 1000000 * 0.125 =
    // 15,000,000 bytes, so the warning appears and shows 15.0.
    if (info) {
        // A segment whose end lies before its start counts as length 0, for which
        // estimatedOutputBytes() gives none, so no size warning follows.
        const double duration = std::max(item.end - item.start, 0.0);
        const std::optional<qint64> sourceBytes = sourceBytesForSegment(*info, duration);
        const std::optional<qint64> estimate =
            sourceBytes ? estimatedOutputBytes(settings, codec, hardwareAvailable, duration) : std::nullopt;
        if (sourceBytes && estimate) {
            // The source count is at least 1 here, so the product is too and the fallback of 0 is
            // not reached.
            const auto limit = clampedBytes(double(*sourceBytes) * 1.2).value_or(0);
            if (*estimate > limit)
                out.append(issue(ExportPreflightSeverity::warning, item,
                                 text("preflight.estimate.withValue",
                                      {name, QString::asprintf("%.1f", double(*estimate) / 1000000.0)}),
                                 text("preflight.estimate.fix")));
        }
    }
    return out;
}

// Whole rates are shown without decimals and others with two: 25.0004 gives "25", 23.976 gives
// "23.98". A value that is not finite gives "0".
QString formatFPS(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double r = std::round(value);
    // The 1e15 bound keeps the cast to qint64 in range; larger values are printed by the line
    // below instead.
    if (std::abs(value - r) < 0.001 && std::abs(r) < 1e15)
        return QString::number(qint64(r));
    return QString::asprintf("%.2f", value);
}

// Assumes the bytes are spread evenly over the source's length. When either length is unusable the
// whole file size is returned, which is the highest share possible and so the least likely to
// cause a size warning.
std::optional<qint64> sourceBytesForSegment(const VideoInfo &videoInfo, double segmentDuration)
{
    if (videoInfo.fileSize <= 0)
        return std::nullopt;
    if (videoInfo.duration > 0 && segmentDuration > 0 && std::isfinite(videoInfo.duration)
        && std::isfinite(segmentDuration)) {
        // Capped at the whole file, for a segment that is longer than the length the source
        // reports.
        const double share = std::min(segmentDuration / videoInfo.duration, 1.0);
        return clampedBytes(double(videoInfo.fileSize) * share);
    }
    return videoInfo.fileSize;
}

// Predicts a size only where the settings fix a bitrate; quality-based modes and ProRes give none,
// as their size depends on the picture. Only the video rate is counted, not the sound.
std::optional<qint64> estimatedOutputBytes(const SegmentExportSettings &settings, ResolvedVideoCodec codec,
                                           bool hardwareAvailable, double duration)
{
    // Written as !(duration > 0) so that NaN is refused together with zero and negative lengths.
    if (!(duration > 0) || !std::isfinite(duration) || codec == ResolvedVideoCodec::prores)
        return std::nullopt;
    std::optional<double> rate;
    bool software = true;
    // Picks the encoder that would really run. Available hardware uses its own bitrate setting;
    // missing hardware with the downgrade allowed falls through to the software settings below;
    // without the downgrade nothing would be written, so there is no estimate.
    if (codec != ResolvedVideoCodec::av1 && settings.useHardwareEncoder) {
        if (hardwareAvailable) {
            software = false;
            const std::optional<HardwareEngineSetting> hardware = settings.selectedHardware();
            if (!hardware || hardware->mode != HardwareControlMode::bitrate || !hardware->bitrateMbps)
                return std::nullopt;
            rate = hardware->bitrateMbps;
        } else if (!settings.downgradeEnabled) {
            return std::nullopt;
        }
    }
    if (software) {
        if (settings.rateControlMode != RateControlMode::cbr || !settings.bitrate)
            return std::nullopt;
        rate = settings.bitrate;
    }
    if (!rate || !std::isfinite(*rate) || *rate <= 0)
        return std::nullopt;
    // Huge rates or lengths from a file clamp instead of overflowing.
    return clampedBytes(duration * *rate * 1000000.0 * 0.125);
}

} // namespace ExportPreflightChecks
