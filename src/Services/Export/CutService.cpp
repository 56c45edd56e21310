#include "Services/Export/CutService.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/FolderCreation.h"
#include "Foundation/LocalJobRegistry.h"
#include "Foundation/OutputTemporary.h"
#include "Foundation/StaleSaveTemporaries.h"
#include "Foundation/SystemErrorText.h"
#include "Localization/L10nKeys/ExportOptions.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/Export/FrameSpan.h"
#include "Models/KadrelError.h"
#include "Planning/ExportFileNaming.h"
#include "Planning/ExportOutputName.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/ProxyCommand.h"
#include "Services/Export/ExportOutputFolders.h"
#include "Services/Export/ExportProgressFrame.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegIntoTemporary.h"
#include "Services/FFmpegRunner.h"
#include "Services/ProjectRepository.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

using Clock = ExportProgressBuilder::Clock;
using Outputs = ExportOutputRunner;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

SegmentExportSettings defaultSettings(ExportType type)
{
    return *ExportParamsBuilder::buildPresetExportParams(type, nullptr);
}

// Cancels a token when it goes out of scope, whichever way the scope is left.
struct CancelOnExit {
    CancellationToken token;
    ~CancelOnExit() { token.cancel(); }
};

// The name of a segment that has neither a display name nor a custom name.
QString defaultSegmentName()
{
    return L10nRuntime::text(L10nKeys::Message::defaultSegmentName, {1});
}

QString noExportableSegmentsText()
{
    return L10nRuntime::text(L10nKeys::Reason::noExportableSegments);
}

QString shorterThanFrameText(const QString &segmentName)
{
    return L10nRuntime::text(L10nPlatformKeys::Export::shorterThanFrame, {segmentName});
}

// The plan of the request lost this segment's folder: say which segment has no
// export folder, not that there is nothing to export.
QString missingDirectoryText(const QString &segmentName)
{
    return QStringLiteral("%1 — %2").arg(L10nRuntime::text(L10nKeys::ExportOptions::directoryTitle), segmentName);
}

// The segments a run writes: not discarded, and long enough for one frame
// (a shorter one would only give an empty file; it is left out like a
// discarded one, and the preflight has said so).
QList<CutService::Segment> exportableSegments(const QList<CutService::Segment> &segments, double frameRate)
{
    QList<CutService::Segment> exportable;
    for (const CutService::Segment &entry : segments) {
        if (entry.properties.isDiscarded)
            continue;
        if (!FrameSpan::holdsAFrame(entry.segment.start, entry.segment.end, frameRate)) {
            qCInfo(AppLog::exportLog).noquote()
                << QStringLiteral("批量导出: 片段 %1 不足一帧，不导出").arg(entry.segment.id);
            continue;
        }
        exportable.append(entry);
    }
    return exportable;
}

// Why an output of a run was not written.
enum class OutputFailure {
    folderUnusable,           // its folder is gone or closed before it began
    folderFailedWhileWriting, // its folder went away or closed meanwhile
    inexact,                  // written, but not what was asked of it (the runner said why)
};

// The outputs of a run in turn: those written and those that failed, each
// announced as it ends, and the run's result made of them.
struct RunOutputs {
    explicit RunOutputs(int total) : total(total) {}

    // The failure of the output in turn, named in the result.
    ExportEvent failed(qint64 segmentId, const KadrelError &error, OutputFailure why)
    {
        if (why == OutputFailure::folderUnusable) {
            qCWarning(AppLog::exportLog).noquote()
                << QStringLiteral("批量导出 [%1/%2] 目标文件夹不可写: %3").arg(number).arg(total).arg(error.detail());
        } else if (why == OutputFailure::folderFailedWhileWriting) {
            qCWarning(AppLog::exportLog).noquote()
                << QStringLiteral("批量导出 [%1/%2] 目标文件夹写入失败: %3").arg(number).arg(total).arg(error.detail());
        }
        failures.append({segmentId, error});
        ++number;
        return ExportEvent::outputEnded({segmentId, QString(), error.message()});
    }

    ExportEvent written(qint64 segmentId, const QString &path, ExportType type)
    {
        if (type == ExportType::audio) {
            qCInfo(AppLog::exportLog).noquote()
                << QStringLiteral("批量导出 [%1/%2]: %3").arg(number).arg(total).arg(QFileInfo(path).fileName());
        }
        files.append(path);
        ++number;
        return ExportEvent::outputEnded({segmentId, path, QString()});
    }

    ExportResult result(double duration) const
    {
        qCInfo(AppLog::exportLog).noquote()
            << QStringLiteral("批量导出完成: %1 个文件, 耗时 %2s").arg(files.size()).arg(oneDecimal(duration));
        ExportResult made{files, duration, {}};
        for (const auto &[segmentId, error] : failures)
            made.failedOutputs.append({segmentId, error.message()});
        return made;
    }

    const int total;
    int number = 1; // of the output in turn
    QStringList files;
    QList<std::pair<qint64, KadrelError>> failures;
};

// What names the output of the run's `index`-th exportable segment.
ExportOutputName runOutputName(const QString &source, const QString &segmentPrefix,
                               const VideoService::SourceFacts &facts, const CutService::Segment &entry,
                               qsizetype index)
{
    return ExportOutputName{Outputs::namePrefix(segmentPrefix, source), facts.creationTime, entry.segment.start,
                            qint64(index + 1), entry.properties.name};
}

// The audio output of the run's `index`-th exportable segment, of `total`.
Outputs::AudioOutput audioOutput(const QString &source, const CutService::Segment &entry, const QString &directory,
                                 const QString &segmentPrefix, const VideoService::SourceFacts &facts,
                                 const VideoFrameService::Frames &frames, qsizetype index, int total,
                                 Clock::time_point runStart)
{
    const ExportOutputName name = runOutputName(source, segmentPrefix, facts, entry, index);
    Outputs::AudioOutput output;
    output.sourcePath = source;
    output.startTime = entry.segment.start;
    output.endTime = entry.segment.end;
    output.audioName = name.customName;
    output.segmentPrefix = segmentPrefix;
    output.outputDirectory = directory;
    // Decided for the whole run.
    output.overwrite = true;
    output.outputNumber = name.outputNumber;
    output.creationTime = facts.creationTime;
    output.sourceAudioCodec = facts.audioCodec;
    output.videoInfo = facts.info;
    output.frameIndex = frames.index;
    output.totalSegments = total;
    output.segmentIndex = int(entry.segment.id);
    output.outputIndex = int(index + 1);
    output.runStart = runStart;
    return output;
}

Outputs::VideoOutput videoOutput(const QString &source, const CutService::Segment &entry,
                                 const ExportSettingsResolver::Resolved &resolved, const QString &path,
                                 const VideoService::SourceFacts &facts, const VideoFrameService::Frames &frames,
                                 const RunOutputs &outputs, Clock::time_point runStart)
{
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("批量导出 [%1/%2]: %3")
                                               .arg(outputs.number)
                                               .arg(outputs.total)
                                               .arg(QFileInfo(path).completeBaseName());
    Outputs::VideoOutput output;
    output.sourcePath = source;
    output.start = entry.segment.start;
    output.end = entry.segment.end;
    output.settings = resolved.settings;
    output.engines = resolved.engines;
    output.outputPath = path;
    output.videoInfo = facts.info;
    output.frames = frames;
    output.sourceAudioCodec = facts.audioCodec;
    output.totalSegments = outputs.total;
    output.segmentIndex = int(entry.segment.id);
    output.outputIndex = outputs.number;
    output.runStart = runStart;
    return output;
}

// Every output's path, known before the first is written. A segment without
// a folder (or an audio segment of a source without audio) has no path yet
// and fails when its turn comes, after the outputs before it.
QStringList plannedOutputPaths(const QList<CutService::Segment> &exportable,
                               const QList<ExportSettingsResolver::Resolved> &resolved,
                               const QMap<qint64, QString> &destinationDirectories, const QString &source,
                               const QString &segmentPrefix, const VideoService::SourceFacts &facts)
{
    QStringList plannedPaths;
    for (qsizetype i = 0; i < exportable.size(); ++i) {
        const CutService::Segment &entry = exportable.at(i);
        const auto directoryEntry = destinationDirectories.constFind(entry.segment.id);
        QString planned;
        if (directoryEntry != destinationDirectories.cend()) {
            const QString directory = Outputs::absolutePath(*directoryEntry);
            if (resolved.at(i).settings.type != ExportType::audio) {
                const ExportOutputName name = runOutputName(source, segmentPrefix, facts, entry, i);
                planned = ExportFileNaming::outputPath(directory, name.video(resolved.at(i).container).name);
            } else if (!facts.audioCodec.isEmpty()) {
                // Named as the runner names it (the extension of the codec copied).
                planned = Outputs::audioOutputPath(audioOutput(source, entry, directory, segmentPrefix, facts, {}, i,
                                                               int(exportable.size()), {}));
            }
        }
        plannedPaths.append(planned);
    }
    return plannedPaths;
}

// One output of a run: what it writes and, once it has run, what it wrote
// or why it failed.
struct RunOutput {
    QString directory;
    std::optional<Outputs::AudioOutput> audio;
    std::optional<Outputs::VideoOutput> video;
    QString writtenPath;
    std::optional<std::pair<KadrelError, OutputFailure>> failure;
};

// Writes one output of a run. The folder gone or closed while ffmpeg wrote
// into it, or a file that is not what was asked of it, is that output's
// failure, put into the output's `failure`: the others go on.
QCoro::AsyncGenerator<ExportEvent> runOutput(const ExportOutputRunner &runner, RunOutput &output,
                                             CancellationToken token)
{
    std::optional<KadrelError> folderFailure;
    try {
        if (output.audio) {
            QCORO_FOREACH(ExportEvent &event, runner.runAudioExtraction(*output.audio, output.writtenPath, token)) {
                co_yield event;
            }
        } else {
            QCORO_FOREACH(ExportEvent &event, runner.runVideoOutput(*output.video, token)) {
                co_yield event;
            }
        }
    } catch (const ExportOutputRunner::InexactOutput &inexact) {
        // Written, but not what was asked of it: that output's failure,
        // named in the receipt; the others go on.
        if (token.isCancelled())
            throw;
        output.failure.emplace(inexact, OutputFailure::inexact);
        co_return;
    } catch (const KadrelError &error) {
        // The folder went away or closed while ffmpeg wrote into it: that
        // output's failure. Anything else (a full disk, a broken source,
        // ffmpeg killed) ends the run.
        if (token.isCancelled() || !ExportOutputFolders::unwritable(output.directory))
            throw;
        folderFailure = error;
    }
    // ffmpeg may finish a file whose folder was removed under it.
    if (!folderFailure && !token.isCancelled() && !QFileInfo::exists(output.writtenPath))
        folderFailure = ExportOutputFolders::unwritable(output.directory);
    if (folderFailure) {
        output.failure.emplace(ExportOutputFolders::unwritable(output.directory).value_or(*folderFailure),
                               OutputFailure::folderFailedWhileWriting);
    }
}

} // namespace

CutService::CutService(const FFmpegRunner &ffmpegRunner, VideoService &videoService, MetadataService &metadataService,
                       HardwareEncoderService &hardwareEncoderService)
    : CutService(ffmpegRunner, videoService, metadataService,
                 [service = &hardwareEncoderService](QString encoderName) {
                     return service->isEncoderAvailable(std::move(encoderName));
                 })
{
}

CutService::CutService(const FFmpegRunner &ffmpegRunner, VideoService &videoService, MetadataService &metadataService,
                       HardwareProbe hardwareProbe)
    : m_videoService(videoService),
      m_metadataService(metadataService),
      m_resolver(std::move(hardwareProbe)),
      m_outputs(ffmpegRunner, videoService)
{
}

// --- Names and probes ----------------------------------------------------------

QString CutService::segmentDisplayName(const std::optional<QString> &customName, qint64 segmentId,
                                       const QString &prefix)
{
    if (customName && !customName->isEmpty())
        return *customName;
    const QString head = prefix.isEmpty() ? L10nRuntime::text(L10nKeys::Segment::defaultPrefix) : prefix;
    return head + QLatin1Char('-') + QStringLiteral("%1").arg(segmentId + 1, 3, 10, QLatin1Char('0'));
}

QCoro::Task<QString> CutService::audioCodec(QString filePath)
{
    auto probing = m_videoService.audioCodec(Outputs::absolutePath(filePath));
    co_return co_await std::move(probing);
}

QCoro::Task<QString> CutService::audioFileExtension(QString filePath)
{
    auto probing = m_videoService.audioCodec(Outputs::absolutePath(filePath));
    const QString codec = co_await std::move(probing);
    QString extension = ExportOutputName::audioExtension(codec);
    while (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    while (extension.endsWith(QLatin1Char('.')))
        extension.chop(1);
    co_return extension.toLower();
}

QCoro::Task<bool> CutService::isHardwareAvailable(SegmentExportSettings settings, std::optional<VideoInfo> videoInfo)
{
    auto asking = m_resolver.isHardwareAvailable(std::move(settings), std::move(videoInfo));
    co_return co_await std::move(asking);
}

QCoro::Task<SegmentExportSettings> CutService::resolveForExport(SegmentExportSettings settings,
                                                                std::optional<VideoInfo> videoInfo,
                                                                QString sourceAudioCodec, QString segmentName)
{
    auto resolving = m_resolver.resolve(std::move(settings), std::move(videoInfo), std::move(sourceAudioCodec),
                                        std::move(segmentName));
    co_return (co_await std::move(resolving)).settings;
}

// --- Stream operations ---------------------------------------------------------------

QCoro::AsyncGenerator<ExportEvent> CutService::cutVideo(QString filePath, QList<Segment> segments,
                                                        QString segmentPrefix,
                                                        QMap<qint64, QString> destinationDirectories,
                                                        OutputReplacement replace, CancellationToken token)
{
    const Clock::time_point runStart = Clock::now();
    const QString source = Outputs::absolutePath(filePath);
    // Stops the probe that runs beside the outputs (the stream list)
    // whichever way the run ends.
    const CancelOnExit stopSideProbes;
    try {
        // One ffprobe run answers the media facts, the audio codec and the
        // creation time, and holds what the "-exif.json" snapshot is made of.
        auto probing = m_videoService.sourceFacts(source, token);
        const VideoService::SourceFacts facts = co_await std::move(probing);
        const VideoInfo &videoInfo = facts.info;
        const QString &audioCodec = facts.audioCodec;
        // Where its frames are shown, as the player showed them (read once
        // for the file, while it was open), or around the segments only.
        QList<VideoFrameService::Span> spans;
        for (const Segment &entry : segments) {
            if (!entry.properties.isDiscarded)
                spans.append({entry.segment.start, entry.segment.end});
        }
        auto framing = m_videoService.frames().framesAround(source, videoInfo, spans, token);
        const VideoFrameService::Frames frames = co_await std::move(framing);

        const QList<Segment> exportable = exportableSegments(segments, videoInfo.frameRate);
        if (exportable.isEmpty())
            throw KadrelError::exportFailed(noExportableSegmentsText());

        // Everything is resolved before the first file is written: a segment
        // that cannot run stops the run with nothing written.
        QList<ExportSettingsResolver::Resolved> resolvedOutputs;
        QList<PreparedExportSettings> prepared;
        for (const Segment &entry : exportable) {
            const QString segmentName = segmentDisplayName(entry.properties.name, entry.segment.id, segmentPrefix);
            const SegmentExportSettings settings =
                entry.properties.exportSettings.value_or(defaultSettings(ExportType::master));
            auto resolving = m_resolver.resolve(settings, videoInfo, audioCodec, segmentName);
            resolvedOutputs.append(co_await std::move(resolving));
            prepared.append(PreparedExportSettings{entry.segment.id, resolvedOutputs.last().settings});
        }
        ExportEvent announced = ExportEvent::prepared(prepared);
        co_yield announced;

        // Existing outputs `replace` does not allow stop the run here,
        // nothing written; the workflow asks and runs again.
        const QStringList plannedPaths =
            plannedOutputPaths(exportable, resolvedOutputs, destinationDirectories, source, segmentPrefix, facts);
        QStringList existing;
        for (const QString &planned : plannedPaths) {
            if (!planned.isEmpty() && QFileInfo::exists(planned))
                existing.append(planned);
        }
        // The question names every file a Replace would write over, and a
        // Replace covers only the files it named.
        if (!replace.refused(existing).isEmpty())
            throw KadrelError::filesAlreadyExist(existing);

        // "-format.json" takes an ffprobe run of its own: it runs beside the
        // first output and is read when the outputs are done.
        auto streamListing = m_metadataService.streamReport(source, token.linkedWith(stopSideProbes.token));

        const int total = int(exportable.size());
        QStringList outputDirectories;
        for (const Segment &entry : std::as_const(exportable)) {
            if (const auto found = destinationDirectories.constFind(entry.segment.id);
                found != destinationDirectories.cend())
                outputDirectories.append(Outputs::absolutePath(*found));
        }
        ExportOutputFolders outputFolders(outputDirectories);
        RunOutputs outputs(total);
        for (qsizetype i = 0; i < exportable.size(); ++i) {
            const Segment &entry = exportable.at(i);
            if (token.isCancelled()) {
                qCInfo(AppLog::exportLog) << "批量导出已取消";
                co_return;
            }
            const ExportSettingsResolver::Resolved &resolved = resolvedOutputs.at(i);
            const auto directoryEntry = destinationDirectories.constFind(entry.segment.id);
            if (directoryEntry == destinationDirectories.cend()) {
                throw KadrelError::exportFailed(missingDirectoryText(
                    segmentDisplayName(entry.properties.name, entry.segment.id, segmentPrefix)));
            }
            const QString directory = Outputs::absolutePath(*directoryEntry);
            // A folder that is gone or closed fails its own output only: the
            // others still go where they were asked to.
            if (std::optional<KadrelError> folderFailure = outputFolders.prepare(directory)) {
                ExportEvent given = outputs.failed(entry.segment.id, *folderFailure, OutputFailure::folderUnusable);
                co_yield given;
                continue;
            }

            RunOutput output;
            output.directory = directory;
            if (resolved.settings.type == ExportType::audio) {
                output.audio = audioOutput(source, entry, directory, segmentPrefix, facts, frames, i, outputs.total,
                                           runStart);
            } else {
                output.writtenPath = plannedPaths.at(i);
                output.video = videoOutput(source, entry, resolved, output.writtenPath, facts, frames, outputs, runStart);
            }
            QCORO_FOREACH(ExportEvent &event, runOutput(m_outputs, output, token)) {
                co_yield event;
            }
            if (output.failure) {
                ExportEvent given = outputs.failed(entry.segment.id, output.failure->first, output.failure->second);
                co_yield given;
                continue;
            }
            // An output stopped by the cancellation is not a written output.
            if (token.isCancelled()) {
                qCInfo(AppLog::exportLog) << "批量导出已取消";
                co_return;
            }
            // Reported at once: should a later output stop the run (a full
            // disk), this one is finished and stays.
            ExportEvent written = outputs.written(entry.segment.id, output.writtenPath, resolved.settings.type);
            co_yield written;
        }

        // Nothing written at all is the run's failure, not a result.
        if (outputs.files.isEmpty() && !outputs.failures.isEmpty())
            throw outputs.failures.first().second;

        // The source's metadata files belong to its data folder, not to the
        // outputs; failing to write them does not fail the export.
        const QString dataDirectory = ProjectRepository::dataDirectory(source);
        try {
            MetadataService::writeOriginalMetadata(source, dataDirectory, facts.fullReport);
        } catch (const KadrelError &) {
        }
        try {
            const QByteArray streams = co_await std::move(streamListing);
            MetadataService::writeStreamMetadata(source, dataDirectory, streams);
        } catch (const KadrelError &) {
        }
        if (token.isCancelled()) {
            qCInfo(AppLog::exportLog) << "批量导出已取消";
            co_return;
        }

        ExportEvent completed = ExportEvent::completed(outputs.result(secondsSince(runStart)));
        co_yield completed;
    } catch (const CancellationError &) {
        qCInfo(AppLog::exportLog) << "批量导出已取消";
    }
}

QCoro::AsyncGenerator<ExportEvent> CutService::cutSingleSegment(QString filePath, double start, double end,
                                                                SegmentExportSettings exportSettings,
                                                                std::optional<QString> segmentName,
                                                                std::optional<QString> segmentDisplayName,
                                                                QString segmentPrefix, QString outputDirectory,
                                                                bool overwrite, qint64 segmentId,
                                                                CancellationToken token)
{
    const Clock::time_point exportStart = Clock::now();
    const QString source = Outputs::absolutePath(filePath);
    try {
        if (exportSettings.type == ExportType::audio) {
            QCORO_FOREACH(ExportEvent &event, extractAudio(source, start, end, segmentName, segmentPrefix,
                                                           outputDirectory, overwrite, token)) {
                co_yield event;
            }
            co_return;
        }

        const QString namePrefix = Outputs::namePrefix(segmentPrefix, source);
        const QString directory = Outputs::absolutePath(outputDirectory);
        LocalJobRegistry::Job madeFolders = LocalJobRegistry::shared().begin();
        ExportOutputFolders::create(directory, madeFolders);

        auto probing = m_videoService.sourceFacts(source, token);
        const VideoService::SourceFacts facts = co_await std::move(probing);
        const VideoInfo &videoInfo = facts.info;
        const QString &audioCodec = facts.audioCodec;
        auto framing = m_videoService.frames().framesAround(source, videoInfo, {{start, end}}, token);
        const VideoFrameService::Frames frames = co_await std::move(framing);
        const QString resolutionName = segmentDisplayName   ? *segmentDisplayName
                                       : segmentName        ? *segmentName
                                                            : defaultSegmentName();
        // Nothing is written for a segment too short to hold a frame.
        if (!FrameSpan::holdsAFrame(start, end, videoInfo.frameRate))
            throw KadrelError::exportFailed(shorterThanFrameText(resolutionName));
        auto resolving = m_resolver.resolve(exportSettings, videoInfo, audioCodec, resolutionName);
        const ExportSettingsResolver::Resolved resolved = co_await std::move(resolving);
        ExportEvent prepared = ExportEvent::prepared(QList<PreparedExportSettings>(1, PreparedExportSettings{int(segmentId), resolved.settings}));
        co_yield prepared;

        const ExportOutputName name{namePrefix, facts.creationTime, start, std::nullopt, segmentName};
        const QString path = ExportFileNaming::outputPath(directory, name.video(resolved.container).name);
        if (!overwrite && QFileInfo::exists(path))
            throw KadrelError::fileAlreadyExists(path);

        const QString fileBaseName = QFileInfo(path).completeBaseName();
        qCInfo(AppLog::exportLog).noquote() << QStringLiteral("单段导出: %1").arg(fileBaseName);
        Outputs::VideoOutput output;
        output.sourcePath = source;
        output.start = start;
        output.end = end;
        output.settings = resolved.settings;
        output.engines = resolved.engines;
        output.outputPath = path;
        output.videoInfo = videoInfo;
        output.frames = frames;
        output.sourceAudioCodec = audioCodec;
        output.runStart = exportStart;
        QCORO_FOREACH(ExportEvent &event, m_outputs.runVideoOutput(output, token)) {
            co_yield event;
        }
        if (token.isCancelled())
            co_return;

        const double duration = secondsSince(exportStart);
        qCInfo(AppLog::exportLog).noquote()
            << QStringLiteral("单段导出完成: %1, 耗时 %2s").arg(fileBaseName, oneDecimal(duration));
        ExportEvent completed = ExportEvent::completed(ExportResult{QStringList(path), duration, {}});
        co_yield completed;
    } catch (const CancellationError &) {
    }
}

QCoro::AsyncGenerator<ExportEvent> CutService::extractAudio(QString filePath, double startTime, double endTime,
                                                            std::optional<QString> audioName, QString segmentPrefix,
                                                            QString outputDirectory, bool overwrite,
                                                            CancellationToken token)
{
    Outputs::AudioOutput output;
    output.sourcePath = filePath;
    output.startTime = startTime;
    output.endTime = endTime;
    output.audioName = std::move(audioName);
    output.segmentPrefix = std::move(segmentPrefix);
    output.outputDirectory = std::move(outputDirectory);
    output.overwrite = overwrite;
    output.runStart = Clock::now();
    QString writtenPath;
    try {
        QCORO_FOREACH(ExportEvent &event, m_outputs.runAudioExtraction(output, writtenPath, token)) {
            co_yield event;
        }
    } catch (const CancellationError &) {
        co_return;
    }
    if (token.isCancelled())
        co_return;
    const double duration = secondsSince(output.runStart);
    qCInfo(AppLog::exportLog).noquote()
        << QStringLiteral("音频提取完成: %1, 耗时 %2s").arg(QFileInfo(writtenPath).fileName(), oneDecimal(duration));
    ExportEvent completed = ExportEvent::completed(ExportResult{QStringList(writtenPath), duration, {}});
    co_yield completed;
}

QCoro::AsyncGenerator<ExportEvent> CutService::generateProxyVideo(QString filePath, CancellationToken token)
{
    const Clock::time_point runStart = Clock::now();
    const QString source = Outputs::absolutePath(filePath);
    const QString dataDirectory = ProjectRepository::dataDirectory(source);
    if (const auto failure = FolderCreation::create(dataDirectory))
        throw KadrelError::fileIOFailed(*failure);
    const QString proxyPath = VideoService::proxyVideoPath(source);
    const QString proxyBaseName = QFileInfo(dataDirectory).fileName();
    // What an interrupted run left behind: a temporary of an earlier run, and
    // the partial file earlier versions wrote beside the proxy.
    StaleSaveTemporaries::removeOnce(proxyPath);
    QFile::remove(proxyPath + QStringLiteral(".part"));

    auto probing = m_videoService.videoInfo(source, token);
    const VideoInfo videoInfo = co_await std::move(probing);
    auto askingHardware = m_resolver.probe(ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::h264));
    const bool hardware = co_await std::move(askingHardware);
    // The older proxy stays playable until the new one is whole and replaces it.
    OutputTemporary temporary(proxyPath);
    if (temporary.error() != 0)
        throw KadrelError::fileIOFailed(SystemErrorText::of(temporary.error()));
    const QStringList arguments =
        FFmpegIntoTemporary::arguments(temporary, ProxyCommand::arguments(source, temporary.path(), hardware));
    if (hardware) {
        qCInfo(AppLog::proxy).noquote() << QStringLiteral("代理视频启用硬件编码: %1 -b:v 2500k")
                                               .arg(ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::h264));
    }
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("生成代理视频: %1_proxy.mp4").arg(proxyBaseName);

    // The window describes the command that runs, not the export defaults.
    const ExportProgressFrame frame{ProxyCommand::settings(hardware), ExportFormat::mp4,
                                    ExportProgressBuilder::lengthMicroseconds(videoInfo.duration), 0, 1, 1, runStart};
    const QStringList params = ProxyCommand::progressParams(hardware);
    // Quitting before the move into place removes the partial file.
    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{temporary.path()});
    std::optional<KadrelError> failure;
    QCORO_FOREACH(ExportEvent &event, m_outputs.runFFmpeg(arguments, frame, params, {}, token, failure)) {
        co_yield event;
    }
    // A failed or cancelled run leaves the older proxy in place; its partial
    // file goes with the temporary.
    if (failure && !token.isCancelled())
        throw *failure;
    if (token.isCancelled()) {
        qCInfo(AppLog::exportLog) << "代理视频生成已取消";
        throw CancellationError();
    }

    // One rename: the older proxy stays as it was if the move fails.
    if (const int error = temporary.commit(); error != 0) {
        const QString description = SystemErrorText::of(error);
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("代理视频发布失败: %1").arg(description);
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::proxyPublishFailed, {description}));
    }
    writing.keepFiles();

    const double duration = secondsSince(runStart);
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("代理视频生成完成, 耗时 %1s").arg(oneDecimal(duration));
    ExportEvent completed = ExportEvent::completed(ExportResult{QStringList(proxyPath), duration, {}});
    co_yield completed;
}
