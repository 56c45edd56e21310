#include "Planning/ExportOutputCommand.h"

#include "Localization/L10nKeys/CommandPreview.h"
#include "Localization/L10nRuntime.h"
#include "Models/Export/ExportExecutionMode.h"
#include "Models/Video/VideoFrameIndex.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/ExtraParamsTextCodec.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// How long before its segment a stream copy begins (and an encode decodes
// from). A source without an index
// (MPEG-TS) seeks to a packet near the time, not to the keyframe before it,
// and a copy can only begin on a keyframe: it would begin at the next one,
// after the start. Beginning this much earlier takes in the keyframe before
// the start in all but the rarest encodes (a keyframe at least every 10 s).
double copyLead(const VideoInfo &info, double start, const std::optional<double> &keyframeBefore)
{
    if (!info.seeksWithoutIndex)
        return 0;
    // Where the keyframe is known, the seek aims just before it: the copy
    // begins with it, and with no keyframe before it, which a player of an
    // MP4 would not begin at.
    constexpr double beforeKeyframe = 0.02;
    if (keyframeBefore && *keyframeBefore <= start)
        return std::min(start, start - *keyframeBefore + beforeKeyframe);
    return std::min(start, VideoFrameIndex::unindexedSeekPreroll);
}

// The argument groups of ExportParamsBuilder for the settings (or for their
// preview) with the source's streams they keep, placed after the codec
// choices (which they refine) and before the extra parameters (which the user
// may refine them with); a plan replayed from a snapshot holds the extra
// parameters already: the streams go after it. `selection`: what the plan
// keeps, converts and leaves out of the source (nothing without a plan or a
// probed source).
std::optional<ExportCommandPlan> withStreams(std::optional<ExportCommandPlan> plan, ExportFormat container,
                                             const VideoInfo *videoInfo,
                                             ExportStreamSelection::Selection *selection = nullptr)
{
    if (!plan || !videoInfo)
        return plan;
    ExportStreamSelection::Selection selected =
        ExportStreamSelection::select(*videoInfo, container, plan->effectiveArgs());
    plan->streamArgs = selected.args;
    plan->extractions = selected.extractions;
    plan->keepsSubtitles = std::any_of(selected.outcomes.cbegin(), selected.outcomes.cend(), [](const auto &outcome) {
        return outcome.stream.kind == SourceStream::Kind::subtitle
            && outcome.fate != ExportStreamSelection::Fate::leftOut;
    });
    if (selection)
        *selection = std::move(selected);
    return plan;
}

// Each argument as one word: one that holds white space or a quote is quoted,
// so the preview shows where every argument begins and ends (ffmpeg gets them
// one by one, never through a shell).
QString previewArguments(const QStringList &arguments)
{
    QStringList words;
    words.reserve(arguments.size());
    for (const QString &argument : arguments)
        words.append(argument.isEmpty() ? QStringLiteral("\"\"") : ExtraParamsTextCodec::format({argument}));
    return words.join(QLatin1Char(' '));
}

// One stream a map of a plan names: the source's own (null when the source
// has no such stream), or a subtitle converted ahead of the run (an input
// after the first).
struct MappedStream {
    const SourceStream *source = nullptr;
    bool converted = false;
};

// The streams the maps of a plan name, in their order; none when the plan
// maps nothing (ffmpeg then picks the streams).
std::optional<QList<MappedStream>> mappedStreams(const ExportCommandPlan &plan, const VideoInfo &info)
{
    std::optional<QList<MappedStream>> mapped;
    for (qsizetype i = 0; i + 1 < plan.streamArgs.size(); ++i) {
        if (plan.streamArgs.at(i) != QLatin1String("-map"))
            continue;
        if (!mapped)
            mapped.emplace();
        const QStringList parts = plan.streamArgs.at(i + 1).split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        if (parts.first() != QLatin1String("0")) {
            mapped->append({nullptr, true});
            continue;
        }
        const int index = parts.last().toInt();
        const auto stream = std::find_if(info.streams.cbegin(), info.streams.cend(),
                                         [index](const SourceStream &s) { return s.index == index; });
        mapped->append({stream == info.streams.cend() ? nullptr : &*stream, false});
    }
    return mapped;
}

// The streams the maps of a plan name: the source's by their kind, and the
// subtitles converted ahead of the run.
ExportOutputCommand::PlannedStreams streamsPlanned(const ExportCommandPlan &plan, const VideoInfo &info)
{
    ExportOutputCommand::PlannedStreams planned;
    const std::optional<QList<MappedStream>> mapped = mappedStreams(plan, info);
    planned.leftToFfmpeg = !mapped;
    for (const MappedStream &stream : mapped.value_or(QList<MappedStream>{})) {
        if (stream.converted)
            ++planned.subtitle;
        else if (!stream.source)
            continue;
        else if (stream.source->kind == SourceStream::Kind::video && !stream.source->isAttachedPicture)
            ++planned.video;
        else if (stream.source->kind == SourceStream::Kind::audio)
            ++planned.audio;
        else if (stream.source->kind == SourceStream::Kind::subtitle)
            ++planned.subtitle;
    }
    return planned;
}

// The flags of a "-movflags" value, each with the sign it is given ("+",
// "-" or none: set).
QList<std::pair<QChar, QString>> flagWords(const QString &value)
{
    QList<std::pair<QChar, QString>> words;
    QChar sign;
    QString word;
    const auto take = [&] {
        if (!word.isEmpty())
            words.append({sign, word});
        word.clear();
    };
    for (const QChar c : value) {
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            take();
            sign = c;
        } else {
            word.append(c);
        }
    }
    take();
    return words;
}

// Where in `arguments` the one "-movflags" value that asks for the index in
// front ("faststart") stands; none when it asks no such thing, when there is
// more than one (the last counts, and the user may have given it) or when
// the arguments reserve the index's room or name a format themselves.
std::optional<qsizetype> faststartFlags(const QStringList &arguments)
{
    std::optional<qsizetype> at;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments.at(i);
        if (name == QLatin1String("-moov_size") || name == QLatin1String("-f"))
            return std::nullopt;
        if (name != QLatin1String("-movflags"))
            continue;
        if (at || i + 1 >= arguments.size())
            return std::nullopt;
        at = i + 1;
    }
    if (!at)
        return std::nullopt;
    bool faststart = false;
    for (const auto &[sign, word] : flagWords(arguments.at(*at))) {
        if (word == QLatin1String("faststart"))
            faststart = sign != QLatin1Char('-');
    }
    return faststart ? at : std::nullopt;
}

// `arguments` with the index written into `room` bytes kept before the
// samples instead of the samples moved behind it; `flags`: faststartFlags().
QStringList reservingIndexRoom(QStringList arguments, qsizetype flags, qint64 room)
{
    QString kept;
    for (const auto &[sign, word] : flagWords(arguments.at(flags))) {
        if (word != QLatin1String("faststart"))
            kept += (sign.isNull() ? QStringLiteral("+") : QString(sign)) + word;
    }
    if (kept.isEmpty()) {
        arguments.remove(flags - 1, 2);
        flags -= 1;
    } else {
        arguments[flags] = kept;
        flags += 1;
    }
    arguments.insert(flags, QString::number(room));
    arguments.insert(flags, QStringLiteral("-moov_size"));
    return arguments;
}

// How large the index of a copy of [from, end) of the source (timeline
// seconds; `from` the keyframe the copy begins with) can grow: every table
// at its largest for each sample (its time, the offset from its decoding to
// its showing, its size, a keyframe's entry, a chunk of its own with a
// 64-bit offset, its dependencies: 45 bytes), with room for the headers, the
// sample descriptions, the metadata and the chapters. None when a stream it
// keeps cannot be counted: the pictures by the frame index, the other
// streams by the packets and the length their container lists (subtitles,
// which come unevenly, by all of their cues and the gaps between).
//
// A container that lists more than a few hundred packets a second for a
// sound counts its samples one by one (raw PCM in an AVI or a MOV: 48 000 a
// second), not the packets it is read in: the demuxers hand those on in
// packets of about a thousand samples, at least one between two pictures,
// and the output's index has an entry for each of those packets (or for
// each of the fewer frames an encoder makes of them), never for each sample.
std::optional<qint64> indexRoomFor(const ExportCommandPlan &plan, const VideoInfo &info,
                                   const VideoFrameIndex &frames, double from, double end)
{
    constexpr qint64 bytesPerSample = 45;
    constexpr qint64 fixedBytes = 16 * 1024;
    constexpr qint64 bytesPerTrack = 2 * 1024;
    // More packets a second than any coded sound has (AAC at 96 kHz: 94, the
    // shortest Opus frames: 400).
    constexpr double mostPacketsPerSecond = 500;
    constexpr double samplesPerPacket = 1024;
    // ffmpeg's copy runs on a little past the end (the pictures decoded
    // before it and shown after, the sound's last packet).
    constexpr double margin = 1;
    const std::optional<QList<MappedStream>> mapped = mappedStreams(plan, info);
    if (!mapped)
        return std::nullopt;
    const qint64 pictureCount = frames.count(from - margin, end + margin) + 2;
    const double span = end - from + 2 * margin;
    qint64 samples = 0;
    bool pictures = false;
    for (const MappedStream &mappedStream : *mapped) {
        const SourceStream *stream = mappedStream.source;
        if (!stream)
            return std::nullopt;
        // An AVI lists no length for its sound: it lasts as long as the file.
        const double length = stream->duration > 0 ? stream->duration : info.duration;
        if (!pictures && stream->kind == SourceStream::Kind::video && !stream->isAttachedPicture) {
            pictures = true;
            samples += pictureCount;
        } else if (stream->frameCount <= 0) {
            return std::nullopt;
        } else if (stream->kind == SourceStream::Kind::subtitle || stream->isAttachedPicture || length <= 0) {
            samples += 2 * stream->frameCount + 2;
        } else if (const double rate = double(stream->frameCount) / length;
                   stream->kind == SourceStream::Kind::audio && rate > mostPacketsPerSecond) {
            samples += qint64(std::ceil(rate * span / samplesPerPacket)) + pictureCount + 2;
        } else {
            samples += qint64(std::ceil(rate * span)) + 2;
        }
    }
    if (!pictures)
        return std::nullopt;
    return fixedBytes + bytesPerTrack * mapped->size() + bytesPerSample * samples;
}


// An encode's pictures end where the segment ends by their own times. ffmpeg's
// "-t" counts each stream from its own first frame, so a video that starts
// after the seek point (a WebM whose picture starts a few milliseconds after
// its sound, a file's start) would run that much past the end: the filters
// drop every picture shown at or after `end` (seconds after the seek point,
// less the frame index's allowance) before anything else sees it.
QStringList endingPicturesAt(QStringList arguments, double end)
{
    for (const QString &option : {QStringLiteral("-filter_complex"), QStringLiteral("-lavfi"), QStringLiteral("-vn")}) {
        if (arguments.contains(option))
            return arguments;
    }
    const QString trim = QStringLiteral("trim=end=") + ExportOutputCommand::formatSeconds(end);
    qsizetype at = -1;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-vf") || arguments.at(i) == QLatin1String("-filter:v"))
            at = i + 1;
    }
    if (at < 0) {
        arguments << QStringLiteral("-vf") << trim;
        return arguments;
    }
    arguments[at] = trim + QLatin1Char(',') + arguments.at(at);
    return arguments;
}

} // namespace

ExportOutputCommand ExportOutputCommand::plan(const QString &sourcePath, double start, double end,
                                              const SegmentExportSettings &settings, const VideoInfo &videoInfo,
                                              const QString &sourceAudioCodec,
                                              const QSet<HardwareEngine> &availableEngines, const Reading &reading)
{
    const auto isAvailable = [&availableEngines](HardwareEngine engine) { return availableEngines.contains(engine); };
    // Settings replayed from a snapshot run the path frozen for an engine
    // this machine has.
    std::optional<ResolvedPathSnapshot> frozenPath;
    if (settings.resolvedSnapshots
        && ExportParamsBuilder::executionMode(settings, &videoInfo, sourceAudioCodec, isAvailable)
               == ExportExecutionMode::snapshot) {
        frozenPath = settings.resolvedSnapshots->selectedPath(&videoInfo, sourceAudioCodec, isAvailable);
    }

    ExportOutputCommand command;
    command.m_sourcePath = input(sourcePath, reading.readableBytes);
    command.m_start = start;
    command.m_end = end;
    command.m_container = ExportParamsBuilder::resolvedOutputContainer(settings, &videoInfo);
    ExportStreamSelection::Selection selection;
    command.m_plan =
        withStreams(ExportParamsBuilder::makePlan(settings, &videoInfo, sourceAudioCodec, false, frozenPath),
                    command.m_container, &videoInfo, &selection)
            .value_or(ExportCommandPlan{});
    command.m_unwritable = selection.unwritable;
    command.m_outputArgs = command.m_plan.effectiveArgs();
    command.m_copiesVideo = planCopiesVideo(command.m_plan);
    command.m_planned = streamsPlanned(command.m_plan, videoInfo);
    command.m_lead = command.m_copiesVideo ? copyLead(videoInfo, start, reading.keyframeBefore) : 0;
    // An encode of such a source seeks as early and drops what comes before
    // the start by its times: a seek to the start itself lands on a packet
    // near it, and decoding begins at the next keyframe, after the start.
    if (!command.m_copiesVideo)
        command.m_skip = copyLead(videoInfo, start, reading.keyframeBefore);
    command.m_fillsMissingTimes = reading.fillsMissingTimes;
    command.m_dropsCorruptPackets = reading.dropsCorruptPackets;
    // A start whose keyframe does not decode clean: a copy begins at the
    // earlier start (its edit list hides the rest), an encode decodes from it.
    if (reading.decodeFrom && (*reading.decodeFrom < start - command.m_lead || !reading.decodeFromSeekable)) {
        const double from = reading.decodeFromSeekable ? *reading.decodeFrom : 0;
        command.m_seeksInput = reading.decodeFromSeekable;
        if (command.m_copiesVideo) {
            command.m_lead = start - from;
        } else {
            command.m_lead = 0;
            command.m_skip = start - from;
        }
    }

    // A seek to before the picture's first keyframe has nothing to land on:
    // a demuxer without an index of its own (FLV, whose pictures start after
    // its sound) refuses it, and ffmpeg then writes nothing. Such a part is
    // read from the source's start, as one that must decode from there.
    if (command.m_seeksInput && reading.frames && !reading.frames->isEmpty()
        && !reading.frames->keyframeAtOrBefore(start - command.m_lead - command.m_skip)) {
        command.m_seeksInput = false;
        if (command.m_copiesVideo) {
            command.m_lead = start;
        } else {
            command.m_lead = 0;
            command.m_skip = start;
        }
    }

    // A copy into an MP4/MOV whose index goes in front keeps room for it.
    const std::optional<qsizetype> faststart =
        command.m_copiesVideo ? faststartFlags(command.m_outputArgs) : std::nullopt;
    if (faststart && reading.frames && !reading.frames->isEmpty()) {
        const double seekTo = command.m_start - command.m_lead - command.m_skip;
        std::optional<double> from = reading.frames->timeOf(0);
        if (command.m_seeksInput && seekTo > *from)
            from = reading.frames->keyframeAtOrBefore(seekTo);
        if (from) {
            command.m_indexRoom = indexRoomFor(command.m_plan, videoInfo, *reading.frames, *from, command.m_end);
            if (command.m_indexRoom) {
                command.m_faststartArgs = command.m_outputArgs;
                command.m_outputArgs = reservingIndexRoom(command.m_outputArgs, *faststart, *command.m_indexRoom);
            }
        }
    }

    // A frozen hardware list that fails (another machine's encoder, a driver
    // that refuses) gets one run with the frozen software list, when the
    // settings allow falling back; it keeps the same streams. Lists built
    // from the fields were probed before.
    if (frozenPath && frozenPath->kind == ResolvedPathKind::hardware && settings.resolvedSnapshots
        && settings.downgradeEnabled) {
        if (const std::optional<ResolvedPathSnapshot> software = settings.resolvedSnapshots->softwarePath())
            command.m_fallbackArgs = software->args + command.m_plan.streamArgs;
    }
    if (!command.m_copiesVideo && command.m_planned.video > 0 && command.m_outputArgs.size() > 0) {
        const double seekTo = command.m_seeksInput ? command.m_start - command.m_lead - command.m_skip : 0;
        const double pictureEnd = command.m_end - seekTo - VideoFrameIndex::allowance;
        command.m_outputArgs = endingPicturesAt(command.m_outputArgs, pictureEnd);
        if (!command.m_fallbackArgs.isEmpty())
            command.m_fallbackArgs = endingPicturesAt(command.m_fallbackArgs, pictureEnd);
    }
    return command;
}

ExportOutputCommand ExportOutputCommand::plan(const QString &sourcePath, double start, double end,
                                              const SegmentExportSettings &settings, const VideoInfo &videoInfo,
                                              const QString &sourceAudioCodec,
                                              const QSet<HardwareEngine> &availableEngines)
{
    return plan(sourcePath, start, end, settings, videoInfo, sourceAudioCodec, availableEngines, Reading{});
}

ExportCommandPlan ExportOutputCommand::argumentGroups(const SegmentExportSettings &settings,
                                                     const VideoInfo *videoInfo, const QString &sourceAudioCodec,
                                                     const std::optional<ResolvedPathSnapshot> &snapshotPath)
{
    return withStreams(ExportParamsBuilder::makePlan(settings, videoInfo, sourceAudioCodec, false, snapshotPath),
                       ExportParamsBuilder::resolvedOutputContainer(settings, videoInfo), videoInfo)
        .value_or(ExportCommandPlan{});
}

ExportStreamSelection::Selection ExportOutputCommand::streamSelection(const SegmentExportSettings &settings,
                                                                      const VideoInfo &videoInfo,
                                                                      const QString &sourceAudioCodec)
{
    ExportStreamSelection::Selection selection;
    withStreams(ExportParamsBuilder::makePlan(settings, &videoInfo, sourceAudioCodec, false, std::nullopt),
                ExportParamsBuilder::resolvedOutputContainer(settings, &videoInfo), &videoInfo, &selection);
    return selection;
}

bool ExportOutputCommand::planCopiesVideo(const ExportCommandPlan &plan)
{
    static const QStringList videoCodecOptions{QStringLiteral("-c"), QStringLiteral("-codec"), QStringLiteral("-c:v"),
                                               QStringLiteral("-codec:v"), QStringLiteral("-vcodec")};
    const QStringList arguments = plan.effectiveArgs();
    bool copies = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-vn"))
            return false;
        if (i + 1 < arguments.size() && videoCodecOptions.contains(arguments.at(i)))
            copies = arguments.at(i + 1) == QLatin1String("copy");
    }
    return copies;
}

QString ExportOutputCommand::previewText(const SegmentExportSettings &settings, ExportFormat format,
                                         const VideoInfo *videoInfo)
{
    const ExportFormat container = ExportParamsBuilder::resolvedOutputContainer(settings, videoInfo);
    const std::optional<ExportCommandPlan> plan =
        withStreams(ExportParamsBuilder::makePlan(settings, videoInfo, QString(), true, std::nullopt), container,
                    videoInfo);
    if (!plan)
        return L10nRuntime::text(L10nKeys::CommandPreview::unavailable);

    const QString startTime = L10nRuntime::text(L10nKeys::CommandPreview::startTime);
    const QString source = L10nRuntime::text(L10nKeys::CommandPreview::sourceVideo);
    const QString duration = L10nRuntime::text(L10nKeys::CommandPreview::duration);
    const QString output = L10nRuntime::text(L10nKeys::CommandPreview::outputFile);

    QStringList lines;
    lines << QStringLiteral("ffmpeg -y -ss <") + startTime + QStringLiteral("> -noautorotate -i \"<") + source
            + QStringLiteral(">\" -t <") + duration + QStringLiteral("> -nostats -progress pipe:2 \\");
    for (const QStringList *group : {&plan->metadataArgs, &plan->videoArgs, &plan->encoderArgs, &plan->audioArgs,
                                     &plan->streamArgs, &plan->extraArgs}) {
        if (!group->isEmpty())
            lines << previewArguments(*group);
    }
    const bool mov = container == ExportFormat::mov || format == ExportFormat::mov;
    lines << QStringLiteral("\"<") + output + QStringLiteral(">.")
            + (mov ? QStringLiteral("mov") : QStringLiteral("mp4")) + QLatin1Char('"');
    return lines.join(QLatin1Char('\n'));
}

QStringList ExportOutputCommand::conversionArguments(qsizetype n, const QString &path) const
{
    // "-copyts -start_at_zero": times on the timeline, none below 0, so the
    // MP4 starts at a cue's bound and reads back as written. The length
    // allows for the keyframe the seek lands on, well before the start.
    return {QStringLiteral("-y"),
            QStringLiteral("-copyts"),
            QStringLiteral("-start_at_zero"),
            QStringLiteral("-ss"),
            formatSeconds(m_start - m_lead - m_skip),
            QStringLiteral("-i"),
            m_sourcePath,
            QStringLiteral("-map"),
            QStringLiteral("0:%1").arg(m_plan.extractions.at(n)),
            QStringLiteral("-t"),
            formatSeconds(length() + m_lead + m_skip + 60),
            QStringLiteral("-c:s"),
            QStringLiteral("mov_text"),
            QStringLiteral("-nostats"),
            QStringLiteral("-progress"),
            QStringLiteral("pipe:2"),
            QStringLiteral("-f"),
            QStringLiteral("mp4"),
            path};
}

QStringList ExportOutputCommand::headFor(const QStringList &convertedSubtitles) const
{
    // A conversion is taken at its own times (not from its first one), moved
    // to the output's clock, which starts where the head seeks to.
    const double seekTo = m_start - m_lead - m_skip;
    QStringList extraInputs;
    for (const QString &path : convertedSubtitles) {
        extraInputs << QStringLiteral("-seek_timestamp") << QStringLiteral("1") << QStringLiteral("-itsoffset")
                    << formatSeconds(-seekTo) << QStringLiteral("-i") << path;
    }
    QStringList arguments = head(m_sourcePath, seekTo, m_end, extraInputs);
    if (!m_seeksInput)
        arguments.remove(arguments.indexOf(QStringLiteral("-ss")), 2);
    // A picture without a time would otherwise be given the time it is
    // decoded: a copy would show two pictures at once and the next not at
    // all. A packet read in part would be copied as it is, a frame that
    // counts in the output's index and never decodes.
    QString flags;
    if (m_fillsMissingTimes)
        flags += QStringLiteral("+genpts");
    if (m_dropsCorruptPackets)
        flags += QStringLiteral("+discardcorrupt");
    if (!flags.isEmpty()) {
        const qsizetype input = arguments.indexOf(QStringLiteral("-i"));
        arguments.insert(input, flags);
        arguments.insert(input, QStringLiteral("-fflags"));
    }
    if (m_skip > 0) {
        // Decoded from the earlier start, the output begins at the segment's:
        // "-ss" after the inputs drops what comes before, "-t" then counts
        // the segment alone.
        const qsizetype at = arguments.indexOf(QStringLiteral("-t"));
        arguments[at + 1] = formatSeconds(length());
        arguments.insert(at, formatSeconds(m_skip));
        arguments.insert(at, QStringLiteral("-ss"));
    }
    return arguments;
}

QStringList ExportOutputCommand::arguments(const QString &outputPath, const QStringList &convertedSubtitles) const
{
    return headFor(convertedSubtitles) + m_outputArgs + QStringList{outputPath};
}

QStringList ExportOutputCommand::faststartArguments(const QString &outputPath,
                                                   const QStringList &convertedSubtitles) const
{
    return headFor(convertedSubtitles) + m_faststartArgs + QStringList{outputPath};
}

QStringList ExportOutputCommand::fallbackArguments(const QString &outputPath,
                                                   const QStringList &convertedSubtitles) const
{
    return headFor(convertedSubtitles) + m_fallbackArgs + QStringList{outputPath};
}

QStringList ExportOutputCommand::head(const QString &sourcePath, double start, double end,
                                      const QStringList &extraInputs)
{
    return QStringList{QStringLiteral("-y"), QStringLiteral("-ss"), formatSeconds(start),
                       QStringLiteral("-noautorotate"), QStringLiteral("-i"), sourcePath}
        + extraInputs
        + QStringList{QStringLiteral("-t"), formatSeconds(end - start), QStringLiteral("-nostats"),
                      QStringLiteral("-progress"), QStringLiteral("pipe:2")};
}

QString ExportOutputCommand::input(const QString &sourcePath, std::optional<qint64> readableBytes)
{
    if (!readableBytes)
        return sourcePath;
    // ffmpeg's own protocol for a part of a file; the path after the colon is
    // taken whole, whatever it holds.
    return QStringLiteral("subfile,,start,0,end,%1,,:%2").arg(*readableBytes).arg(sourcePath);
}

QString ExportOutputCommand::formatSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    return QString::number(seconds, 'f', 6);
}
