#include "Planning/ExportOutputCommand.h"

#include "Models/Export/ExportExecutionMode.h"
#include "Models/Export/ResolvedPathSnapshot.h"
#include "Models/Video/VideoFrameIndex.h"
#include "Planning/ExportCommandPlanner.h"
#include "Planning/ExportParamsBuilder.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// How long before its segment a stream copy begins. A source without an index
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

// The streams the maps of a plan name: the source's by their kind, and the
// subtitles converted ahead of the run (inputs after the first).
ExportOutputCommand::PlannedStreams streamsPlanned(const ExportCommandPlan &plan, const VideoInfo &info)
{
    ExportOutputCommand::PlannedStreams planned;
    planned.leftToFfmpeg = true;
    for (qsizetype i = 0; i + 1 < plan.streamArgs.size(); ++i) {
        if (plan.streamArgs.at(i) != QLatin1String("-map"))
            continue;
        planned.leftToFfmpeg = false;
        const QStringList parts = plan.streamArgs.at(i + 1).split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        if (parts.first() != QLatin1String("0")) {
            ++planned.subtitle;
            continue;
        }
        const int index = parts.last().toInt();
        for (const SourceStream &stream : info.streams) {
            if (stream.index != index)
                continue;
            if (stream.kind == SourceStream::Kind::video && !stream.isAttachedPicture)
                ++planned.video;
            else if (stream.kind == SourceStream::Kind::audio)
                ++planned.audio;
            else if (stream.kind == SourceStream::Kind::subtitle)
                ++planned.subtitle;
        }
    }
    return planned;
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
    command.m_plan = ExportCommandPlanner::makePlan(settings, &videoInfo, sourceAudioCodec, frozenPath);
    command.m_outputArgs = command.m_plan.effectiveArgs();
    command.m_container = ExportParamsBuilder::resolvedOutputContainer(settings, &videoInfo);
    command.m_copiesVideo = ExportCommandPlanner::copiesVideo(command.m_plan);
    command.m_planned = streamsPlanned(command.m_plan, videoInfo);
    command.m_lead = command.m_copiesVideo ? copyLead(videoInfo, start, reading.keyframeBefore) : 0;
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

    // A frozen hardware list that fails (another machine's encoder, a driver
    // that refuses) gets one run with the frozen software list, when the
    // settings allow falling back; it keeps the same streams. Lists built
    // from the fields were probed before.
    if (frozenPath && frozenPath->kind == ResolvedPathKind::hardware && settings.resolvedSnapshots
        && settings.downgradeEnabled) {
        if (const std::optional<ResolvedPathSnapshot> software = settings.resolvedSnapshots->softwarePath())
            command.m_fallbackArgs = software->args + command.m_plan.streamArgs;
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
