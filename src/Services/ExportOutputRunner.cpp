/*
 * Runs ffmpeg for a video segment or an extracted audio track and hands its progress on as export
 * events. runVideoOutput and runAudioExtraction share one course: they prepare the arguments,
 * register the output path as a LocalJobRegistry job, and loop over runFFmpeg, which puts a
 * KadrelError into an optional instead of throwing it. After the loop that optional and the token
 * decide the end through finishOutput or failedOutput, so the job has to begin before the first
 * run and be settled after the last. Video may run ffmpeg twice, audio once.
 */
#include "Services/ExportOutputRunner.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/LocalJobRegistry.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Planning/ExportCommandPlanner.h"
#include "Planning/ExportFileNaming.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/CutCommandBuilder.h"
#include "Services/ExportOutputFolders.h"
#include "Services/ExportProgressFrame.h"
#include "Services/ExportSettingsResolver.h"
#include "Services/FFmpegRunner.h"
#include "Services/FFprobeCall.h"
#include "Services/VideoService.h"

#include <QFileInfo>

namespace {

// "HHMMSS" of the recording's wall-clock time at `offset` seconds into the source.
QString timeOfDay(const QDateTime &creationTime, double offset)
{
    // A recording begun at 14:30:05 with an offset of 70 gives 14:31:15, hence "143115".
    return TimeUtils::formatTimeString(TimeUtils::calculateActualTime(creationTime, offset));
}

QString extensionFor(ExportFormat container)
{
    // Any container other than mov falls to .mp4, so a new ExportFormat value would need a case of
    // its own here.
    return container == ExportFormat::mov ? QStringLiteral(".mov") : QStringLiteral(".mp4");
}

// What a failed output ends with: the file ffmpeg left is incomplete, so it is
// removed rather than left under its final name looking finished; a write the
// disk refused (it is full) says which output that was.
KadrelError failedOutput(LocalJobRegistry::Job &writing, const KadrelError &error, const QString &path)
{
    writing.discardFiles();
    if (error.errorCase() != KadrelError::Case::fileIOFailed)
        return error;
    // The new error keeps the fileIOFailed case, so code that tests errorCase() still recognises
    // it; only its text changes.
    return KadrelError::fileIOFailed(
        L10nRuntime::text(L10nKeys::Reason::outputIncomplete, {QFileInfo(path).fileName(), error.detail()}));
}

// Ends the writing of an output after its last ffmpeg run: a finished file is
// kept, a cancelled one removed; a failure is thrown as the output's (or as
// CancellationError when the run failed while being cancelled).
void finishOutput(LocalJobRegistry::Job &writing, const std::optional<KadrelError> &failure, const QString &path,
                  const CancellationToken &token)
{
    if (failure) {
        // Cancelling can make the run itself fail, so the token is asked first; otherwise a cancel
        // would be reported as an ffmpeg error.
        if (token.isCancelled()) {
            writing.discardFiles();
            throw CancellationError();
        }
        throw failedOutput(writing, *failure, path);
    }
    // A cancelled run need not leave a failure, since runFFmpeg may just stop its loop. An empty
    // optional therefore does not prove a whole file, and the token is checked again. Unlike the
    // branch above, this one does not throw on a cancel.
    if (!token.isCancelled())
        writing.keepFiles();
    else
        writing.discardFiles();
}

} // namespace

ExportOutputRunner::ExportOutputRunner(const FFmpegRunner &ffmpegRunner, VideoService &videoService,
                                       const ExportSettingsResolver &resolver)
    : m_ffmpegRunner(ffmpegRunner), m_videoService(videoService), m_resolver(resolver)
{
}

QString ExportOutputRunner::absolutePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString ExportOutputRunner::namePrefix(const QString &segmentPrefix, const QString &sourcePath)
{
    // Only the last suffix is dropped: "trip.day1.mp4" gives "trip.day1". A prefix set for the
    // segment wins over the source's name.
    return segmentPrefix.isEmpty() ? QFileInfo(sourcePath).completeBaseName() : segmentPrefix;
}

QString ExportOutputRunner::videoOutputPath(const QString &directory, const QString &namePrefix,
                                            const QDateTime &creationTime, double start,
                                            std::optional<qint64> outputNumber, const std::optional<QString> &name,
                                            const SegmentExportSettings &resolved, const VideoInfo &videoInfo)
{
    const QString extension = extensionFor(ExportParamsBuilder::resolvedOutputContainer(resolved, &videoInfo));
    const QString fileName = ExportFileNaming::videoFileName(namePrefix, timeOfDay(creationTime, start),
                                                             outputNumber, name, extension);
    return ExportFileNaming::outputPath(directory, fileName);
}

QString ExportOutputRunner::audioOutputPath(const QString &directory, const QString &prefix,
                                            const QDateTime &creationTime, double startTime,
                                            const QString &fileIndexSuffix, const std::optional<QString> &audioName,
                                            const QString &codec)
{
    // Here the codec, not a container setting, picks the extension, so an empty codec has to be
    // turned away before this call, as runAudioExtraction does.
    const QString extension = ExportParamsBuilder::audioFileExtension(codec);
    const QString fileName =
        ExportFileNaming::audioFileName(prefix, timeOfDay(creationTime, startTime), fileIndexSuffix, audioName, extension);
    return ExportFileNaming::outputPath(directory, fileName);
}

// The lists, frame and token are taken by value because the body goes on running after the call
// has returned, and callers pass temporaries such as the joined argument lists. `failure` is a
// reference and must outlive the generator; it is written only when a KadrelError arrives, and
// callers read it after their loop.
QCoro::AsyncGenerator<ExportEvent> ExportOutputRunner::runFFmpeg(QStringList arguments, ExportProgressFrame frame,
                                                                 QStringList params, QStringList configParams,
                                                                 CancellationToken token,
                                                                 std::optional<KadrelError> &failure) const
{
    try {
        QCORO_FOREACH(const FFmpegProgress &progress, m_ffmpegRunner.run(arguments, token)) {
            // Checked before the event is built, so progress that arrives after a cancel is not
            // passed on. `failure` stays empty on this way out.
            if (token.isCancelled())
                break;
            ExportEvent event = frame.event(progress, params, configParams);
            co_yield event;
        }
    } catch (const KadrelError &error) {
        // Stored rather than thrown, so that runVideoOutput can still choose a second run. Other
        // exception types pass through to the consumer.
        failure = error;
    }
}

// Having no packet times is not an error: empty `ends`, a failed probe and an unreadable answer
// each give nullopt, and the caller can still end the copy by duration.
QCoro::Task<std::optional<VideoPacketTimes>> ExportOutputRunner::copyEndPackets(QString sourcePath, QList<double> ends,
                                                                                double containerStart,
                                                                                CancellationToken token) const
{
    if (ends.isEmpty())
        co_return std::nullopt;
    // containerStart goes into the intervals asked for and into parse() below; both need the same
    // value, or the times would be read against another start.
    FFprobeCall::Request request{
        FFprobeCall::videoPacketArguments(sourcePath, VideoPacketTimes::readIntervals(ends, containerStart)),
        std::chrono::milliseconds(30000), L10nKeys::Reason::ffprobeExitCode, &KadrelError::ffprobeFailed};
    QByteArray answer;
    try {
        auto probing = FFprobeCall::standardOutput(m_ffmpegRunner.toolLocator(), std::move(request), token);
        answer = co_await std::move(probing);
    } catch (const KadrelError &error) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("流复制结尾的包时间读取失败, 按 -t 结束: %1").arg(error.detail());
        co_return std::nullopt;
    }
    token.throwIfCancelled();
    std::optional<VideoPacketTimes> times = VideoPacketTimes::parse(answer, containerStart);
    if (!times)
        qCWarning(AppLog::exportLog) << "流复制结尾的包时间无法解析, 按 -t 结束";
    co_return times;
}

QCoro::AsyncGenerator<ExportEvent> ExportOutputRunner::runVideoOutput(VideoOutput output, CancellationToken token) const
{
    const VideoInfo *info = &output.videoInfo;
    const QStringList head = CutCommandBuilder::segmentCommandHead(output.sourcePath, output.start, output.end);
    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(output.settings, info);
    auto asking = m_resolver.availableHardwareEngines(codec, output.settings);
    const QSet<HardwareEngine> engines = co_await std::move(asking);
    const auto isAvailable = [engines](HardwareEngine engine) { return engines.contains(engine); };

    std::optional<ResolvedPathSnapshot> frozenPath;
    // A frozen path is chosen only when the settings carry snapshots and resolve to snapshot mode.
    // Otherwise frozenPath stays empty, the plan is made without it, and the software retry below
    // cannot happen.
    if (output.settings.resolvedSnapshots
        && ExportParamsBuilder::executionMode(output.settings, info, output.sourceAudioCodec, isAvailable)
               == ExportExecutionMode::snapshot) {
        frozenPath = output.settings.resolvedSnapshots->selectedPath(info, output.sourceAudioCodec, isAvailable);
    }
    // A stream copy's video stops where its last frame before the end is
    // decoded, not where "-t" stops it (see VideoPacketTimes).
    const QString decodeLimit =
        CutCommandBuilder::formatSeconds(output.copyDecodeLimit.value_or(output.end - output.start));
    // For start 12 and end 20 the limit is 8 seconds, unless copyDecodeLimit holds a value, which
    // then replaces the difference.
    const ExportCommandPlan plan = ExportCommandPlanner::withCopyEnd(
        ExportCommandPlanner::makePlan(output.settings, info, output.sourceAudioCodec, frozenPath), decodeLimit);
    const QStringList effective = plan.effectiveArgs();
    // Without arguments ffmpeg would pick encoders of its own: never run that.
    if (effective.isEmpty())
        throw KadrelError::exportSettingsUnavailable();
    const ExportProgressFrame frame{output.settings,
                                    ExportParamsBuilder::resolvedOutputContainer(output.settings, info),
                                    ExportProgressBuilder::lengthMicroseconds(output.end - output.start),
                                    output.segmentIndex,
                                    output.outputIndex,
                                    output.totalSegments,
                                    output.runStart};

    // Incomplete until ffmpeg has finished it: quitting meanwhile removes it.
    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{output.outputPath});
    std::optional<KadrelError> failure;
    QCORO_FOREACH(ExportEvent &event, runFFmpeg(head + effective + QStringList{output.outputPath}, frame, effective,
                                                 plan.extraArgs, token, failure)) {
        co_yield event;
    }
    // Success and cancellation both end here. Only a failure without a cancel goes on to the retry
    // decision, with `writing` still open.
    if (!failure || token.isCancelled()) {
        finishOutput(writing, failure, output.outputPath, token);
        co_return;
    }

    // A frozen hardware list that fails here (another machine's encoder, a
    // driver that refuses) gets one run with the frozen software list, when the
    // settings allow falling back. Lists built from the fields were probed before.
    std::optional<ResolvedPathSnapshot> softwarePath;
    // A full disk fails any encoder alike: no second run for it.
    if (frozenPath && frozenPath->kind == ResolvedPathKind::hardware && output.settings.resolvedSnapshots
        && output.settings.downgradeEnabled && failure->errorCase() != KadrelError::Case::fileIOFailed) {
        softwarePath = output.settings.resolvedSnapshots->softwarePath();
    }
    if (!softwarePath)
        throw failedOutput(writing, *failure, output.outputPath);

    const QStringList retryParams = softwarePath->args;
    // Without the reset, finishOutput would take a retry that succeeds for a failed one, with the
    // first run's error.
    failure.reset();
    QCORO_FOREACH(ExportEvent &event, runFFmpeg(head + retryParams + QStringList{output.outputPath}, frame,
                                                 retryParams, {}, token, failure)) {
        co_yield event;
    }
    // The retry wrote to the same path under the same job, so this one call settles both runs; a
    // second failure is final.
    finishOutput(writing, failure, output.outputPath, token);
}

// A creation time or codec the caller already knows spares a probe of the source. `writtenPath`
// must outlive the generator.
QCoro::AsyncGenerator<ExportEvent> ExportOutputRunner::runAudioExtraction(AudioOutput output, QString &writtenPath,
                                                                          CancellationToken token) const
{
    const QString source = absolutePath(output.sourcePath);
    const QString prefix = namePrefix(output.segmentPrefix, source);
    const QString directory = absolutePath(output.outputDirectory);
    LocalJobRegistry::Job madeFolders = LocalJobRegistry::shared().begin();
    ExportOutputFolders::create(directory, madeFolders);

    QDateTime creationTime;
    if (output.creationTime) {
        creationTime = *output.creationTime;
    } else {
        auto probing = m_videoService.videoCreationTime(source, token);
        creationTime = co_await std::move(probing);
    }
    QString codec;
    if (output.sourceAudioCodec) {
        codec = *output.sourceAudioCodec;
    } else {
        auto probing = m_videoService.audioCodec(source, token);
        codec = co_await std::move(probing);
    }
    // Checked before audioOutputPath, which needs the codec for the extension.
    if (codec.isEmpty())
        throw KadrelError::noAudioTrack();
    const QString path = audioOutputPath(directory, prefix, creationTime, output.startTime, output.fileIndexSuffix,
                                         output.audioName, codec);
    // Refused before the path is registered with `writing`, so a file that was already there is
    // not removed by this refusal.
    if (!output.overwrite && QFileInfo::exists(path))
        throw KadrelError::fileAlreadyExists(path);

    const QStringList arguments =
        CutCommandBuilder::audioExtractionArguments(source, output.startTime, output.endTime, path);
    qCInfo(AppLog::exportLog).noquote()
        << QStringLiteral("音频提取: %1, 编码 %2").arg(QFileInfo(path).completeBaseName(), codec);
    // The frame says mp4 whatever extension the file gets from its codec. buildPresetExportParams
    // has to return a value for ExportType::audio, since it is dereferenced here.
    const ExportProgressFrame frame{*ExportParamsBuilder::buildPresetExportParams(ExportType::audio, nullptr),
                                    ExportFormat::mp4,
                                    ExportProgressBuilder::lengthMicroseconds(output.endTime - output.startTime),
                                    output.segmentIndex,
                                    output.outputIndex,
                                    output.totalSegments,
                                    output.runStart};
    const QStringList params = CutCommandBuilder::audioProgressParams();

    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{path});
    std::optional<KadrelError> failure;
    QCORO_FOREACH(ExportEvent &event, runFFmpeg(arguments, frame, params, {}, token, failure)) {
        co_yield event;
    }
    finishOutput(writing, failure, path, token);
    // Reached only when finishOutput returns, so a run that throws leaves the caller's string as
    // it was.
    writtenPath = path;
}
