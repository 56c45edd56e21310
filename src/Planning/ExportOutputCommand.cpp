#include "Planning/ExportOutputCommand.h"

#include "Models/Export/ExportExecutionMode.h"
#include "Models/Export/ResolvedPathSnapshot.h"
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
double copyLead(const VideoInfo &info, double start)
{
    constexpr double lead = 10;
    return info.seeksWithoutIndex ? std::min(start, lead) : 0;
}

} // namespace

ExportOutputCommand ExportOutputCommand::plan(const QString &sourcePath, double start, double end,
                                              const SegmentExportSettings &settings, const VideoInfo &videoInfo,
                                              const QString &sourceAudioCodec,
                                              const QSet<HardwareEngine> &availableEngines)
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
    command.m_sourcePath = sourcePath;
    command.m_start = start;
    command.m_end = end;
    command.m_plan = ExportCommandPlanner::makePlan(settings, &videoInfo, sourceAudioCodec, frozenPath);
    command.m_outputArgs = command.m_plan.effectiveArgs();
    command.m_container = ExportParamsBuilder::resolvedOutputContainer(settings, &videoInfo);
    command.m_copiesVideo = ExportCommandPlanner::copiesVideo(command.m_plan);
    command.m_lead = command.m_copiesVideo ? copyLead(videoInfo, start) : 0;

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

QStringList ExportOutputCommand::conversionArguments(qsizetype n, const QString &path) const
{
    // "-copyts -start_at_zero": times on the timeline, none below 0, so the
    // MP4 starts at a cue's bound and reads back as written. The length
    // allows for the keyframe the seek lands on, well before the start.
    return {QStringLiteral("-y"),
            QStringLiteral("-copyts"),
            QStringLiteral("-start_at_zero"),
            QStringLiteral("-ss"),
            formatSeconds(m_start - m_lead),
            QStringLiteral("-i"),
            m_sourcePath,
            QStringLiteral("-map"),
            QStringLiteral("0:%1").arg(m_plan.extractions.at(n)),
            QStringLiteral("-t"),
            formatSeconds(length() + m_lead + 60),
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
    QStringList extraInputs;
    for (const QString &path : convertedSubtitles) {
        extraInputs << QStringLiteral("-seek_timestamp") << QStringLiteral("1") << QStringLiteral("-itsoffset")
                    << formatSeconds(-(m_start - m_lead)) << QStringLiteral("-i") << path;
    }
    return head(m_sourcePath, m_start - m_lead, m_end, extraInputs);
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

QString ExportOutputCommand::formatSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    return QString::number(seconds, 'f', 6);
}
