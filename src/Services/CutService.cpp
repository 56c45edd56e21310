#include "Services/CutService.h"

#include "Infrastructure/AppLog.h"
#include "Infrastructure/CancellationError.h"
#include "Infrastructure/ExportCommandPlanner.h"
#include "Infrastructure/ExportFileNaming.h"
#include "Infrastructure/ExportParamsBuilder.h"
#include "Infrastructure/FolderCreation.h"
#include "Infrastructure/KadrelError.h"
#include "Infrastructure/LocalJobRegistry.h"
#include "Infrastructure/TimeUtils.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/FrameSpan.h"
#include "Services/CutCommandBuilder.h"
#include "Services/FFmpegRunner.h"
#include "Services/FFprobeCall.h"
#include "Services/HardwareEncoderService.h"
#include "Services/Metadata/MetadataService.h"
#include "Services/ProjectRepository.h"
#include "Services/VideoService.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

using Clock = ExportProgressBuilder::Clock;

// Child processes get absolute paths, so a file named like an option is read
// as a file.
QString absolutePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The file name without its last extension.
QString baseName(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

// Creates the folder with its missing parents; the system's description of the
// failure, or none. The folders it made are handed to `job`, so that quitting
// before anything was written into them takes them away again.
std::optional<QString> createDirectory(const QString &path, LocalJobRegistry::Job *job = nullptr)
{
    QStringList missing;
    for (QFileInfo folder(path); !folder.exists() && !folder.isRoot(); folder = QFileInfo(folder.absolutePath()))
        missing.append(folder.absoluteFilePath());
    std::optional<QString> failure = FolderCreation::create(path);
    if (job) {
        missing.removeIf([](const QString &folder) { return !QFileInfo(folder).isDir(); });
        job->addMadeFolders(missing);
    }
    return failure;
}

void createOutputDirectory(const QString &path, LocalJobRegistry::Job &job)
{
    if (const auto failure = createDirectory(path, &job))
        throw KadrelError::fileIOFailed(path + QStringLiteral(": ") + *failure);
}

// Why an existing output folder cannot take a file (it vanished, a file took
// its name, it became read-only); none when it can. Creates nothing.
std::optional<KadrelError> unwritableFolder(const QString &path)
{
    const QFileInfo folder(path);
    std::errc reason = std::errc::permission_denied;
    if (!folder.exists())
        reason = std::errc::no_such_file_or_directory;
    else if (!folder.isDir())
        reason = std::errc::not_a_directory;
    else if (folder.isWritable())
        return std::nullopt;
    return KadrelError::fileIOFailed(path + QStringLiteral(": ")
                                     + QString::fromLocal8Bit(std::make_error_code(reason).message()));
}

// The folders of a batch's outputs that have existed during the run: the
// ancestors found at its start and those made for it. One of them gone means
// the user removed or unmounted it, and it is not made again (that would
// write onto another disk or where the user no longer wants it). Those it
// made are the run's: quitting removes them again when they are left empty.
class OutputFolders
{
public:
    explicit OutputFolders(const QStringList &directories)
    {
        for (const QString &directory : directories)
            noteExisting(directory);
    }

    // Makes the folder when that is sound and tells why it cannot take a file.
    std::optional<KadrelError> prepare(const QString &directory)
    {
        for (QString folder = directory; !folder.isEmpty(); folder = parentOf(folder)) {
            // The deepest folder known to have existed must exist still.
            if (m_known.contains(folder)) {
                if (!QFileInfo(folder).isDir())
                    return unwritableFolder(folder);
                break;
            }
        }
        if (const auto failure = createDirectory(directory, &m_made))
            return KadrelError::fileIOFailed(directory + QStringLiteral(": ") + *failure);
        noteExisting(directory);
        return unwritableFolder(directory);
    }

private:
    static QString parentOf(const QString &folder)
    {
        const QString parent = QFileInfo(folder).absolutePath();
        return parent == folder ? QString() : parent;
    }

    void noteExisting(const QString &directory)
    {
        for (QString folder = directory; !folder.isEmpty(); folder = parentOf(folder)) {
            if (QFileInfo(folder).isDir())
                m_known.insert(folder);
        }
    }

    QSet<QString> m_known;
    LocalJobRegistry::Job m_made = LocalJobRegistry::shared().begin();
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// "HHMMSS" of the recording's wall-clock time at `offset` seconds into the source.
QString timeOfDay(const QDateTime &creationTime, double offset)
{
    return TimeUtils::formatTimeString(TimeUtils::calculateActualTime(creationTime, offset));
}

// Snapshot times are stored to the second; a record read back from the project
// file then equals the one announced.
QDateTime snapshotTime()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

SegmentExportSettings defaultSettings(ExportType type)
{
    return *ExportParamsBuilder::buildPresetExportParams(type, nullptr);
}

// Where one ffmpeg run stands among the outputs of an export and what it was
// resolved to: everything a progress record of that run needs besides ffmpeg's
// own snapshot and the arguments running.
struct ProgressFrame {
    SegmentExportSettings settings;
    ExportFormat container = ExportFormat::mp4;
    qint64 totalMicroseconds = 0;
    int segmentIndex = 0;
    int outputIndex = 1;
    int totalSegments = 1;
    Clock::time_point runStart;

    ExportEvent event(const FFmpegProgress &progress, const QStringList &params,
                      const QStringList &configParams) const
    {
        const auto percentages = ExportProgressBuilder::calculateProgress(progress.outTimeMs, totalMicroseconds,
                                                                          outputIndex, totalSegments, runStart);
        return ExportEvent::progress(ExportProgressBuilder::buildProgressState(
            progress, percentages, settings, params, configParams, container, segmentIndex, outputIndex,
            totalSegments));
    }
};

QString extensionFor(ExportFormat container)
{
    return container == ExportFormat::mov ? QStringLiteral(".mov") : QStringLiteral(".mp4");
}

// Where a video output of a segment starting at `start` goes.
QString videoOutputPath(const QString &directory, const QString &namePrefix, const QDateTime &creationTime,
                        double start, std::optional<qint64> outputNumber, const std::optional<QString> &name,
                        const SegmentExportSettings &resolved, const VideoInfo &videoInfo)
{
    const QString extension = extensionFor(ExportParamsBuilder::resolvedOutputContainer(resolved, &videoInfo));
    const QString fileName = ExportFileNaming::videoFileName(namePrefix, timeOfDay(creationTime, start),
                                                             outputNumber, name, extension);
    return ExportFileNaming::outputPath(directory, fileName);
}

// Where the audio of a range starting at `startTime` goes, under the extension of its codec.
QString audioOutputPath(const QString &directory, const QString &prefix, const QDateTime &creationTime,
                        double startTime, const QString &fileIndexSuffix, const std::optional<QString> &audioName,
                        const QString &codec)
{
    const QString extension = ExportParamsBuilder::audioFileExtension(codec);
    const QString fileName =
        ExportFileNaming::audioFileName(prefix, timeOfDay(creationTime, startTime), fileIndexSuffix, audioName, extension);
    return ExportFileNaming::outputPath(directory, fileName);
}

// Cancels a token when it goes out of scope, whichever way the scope is left.
struct CancelOnExit {
    CancellationToken token;
    ~CancelOnExit() { token.cancel(); }
};

// What a failed output ends with: the file ffmpeg left is incomplete, so it is
// removed rather than left under its final name looking finished; a write the
// disk refused (it is full) says which output that was.
KadrelError failedOutput(LocalJobRegistry::Job &writing, const KadrelError &error, const QString &path)
{
    writing.discardFiles();
    if (error.errorCase() != KadrelError::Case::fileIOFailed)
        return error;
    return KadrelError::fileIOFailed(
        L10nRuntime::text(L10nKeys::Reason::outputIncomplete, {QFileInfo(path).fileName(), error.detail()}));
}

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
    : m_ffmpegRunner(ffmpegRunner),
      m_videoService(videoService),
      m_metadataService(metadataService),
      m_hardwareProbe(std::move(hardwareProbe))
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
    auto probing = m_videoService.audioCodec(absolutePath(filePath));
    co_return co_await std::move(probing);
}

QCoro::Task<QString> CutService::audioFileExtension(QString filePath)
{
    auto probing = m_videoService.audioCodec(absolutePath(filePath));
    const QString codec = co_await std::move(probing);
    if (codec.isEmpty())
        co_return QStringLiteral("audio");
    QString extension = ExportParamsBuilder::audioFileExtension(codec);
    while (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    while (extension.endsWith(QLatin1Char('.')))
        extension.chop(1);
    co_return extension.toLower();
}

QCoro::Task<bool> CutService::isHardwareAvailable(SegmentExportSettings settings, std::optional<VideoInfo> videoInfo)
{
    if (!settings.useHardwareEncoder)
        co_return true;
    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(settings, videoInfo ? &*videoInfo : nullptr);
    const QString encoder = CutCommandBuilder::hardwareEncoderName(codec);
    if (encoder.isEmpty())
        co_return false;
    const bool hasLocalEntry = std::any_of(settings.hardwareEngines.cbegin(), settings.hardwareEngines.cend(),
                                           [](const HardwareEngineSetting &s) { return HardwareEngines::isLocal(s.engine); });
    if (!hasLocalEntry)
        co_return false;
    auto probing = m_hardwareProbe(encoder);
    co_return co_await std::move(probing);
}

QCoro::Task<QSet<HardwareEngine>> CutService::availableHardwareEngines(ResolvedVideoCodec codec,
                                                                       SegmentExportSettings settings)
{
    QSet<HardwareEngine> engines;
    const QString encoder = CutCommandBuilder::hardwareEncoderName(codec);
    if (!settings.useHardwareEncoder || encoder.isEmpty())
        co_return engines;
    // Only this machine's own engine can be asked about; entries of other
    // engines are passed over.
    for (const HardwareEngineSetting &entry : settings.hardwareEngines) {
        if (!HardwareEngines::isLocal(entry.engine))
            continue;
        auto probing = m_hardwareProbe(encoder);
        if (co_await std::move(probing))
            engines.insert(entry.engine);
        break;
    }
    co_return engines;
}

// --- Resolution ------------------------------------------------------------------

QCoro::Task<SegmentExportSettings> CutService::resolveExportSettings(SegmentExportSettings settings,
                                                                     std::optional<VideoInfo> videoInfo,
                                                                     QString segmentName)
{
    if (!settings.useHardwareEncoder)
        co_return settings;
    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(settings, videoInfo ? &*videoInfo : nullptr);
    if (codec == ResolvedVideoCodec::av1) {
        settings.useHardwareEncoder = false;
        co_return settings;
    }
    if (settings.hardwareEngines.isEmpty()) {
        if (!settings.downgradeEnabled)
            throw KadrelError::hardwareEncoderUnavailable({segmentName});
        settings.useHardwareEncoder = false;
        co_return settings;
    }
    const QString encoder = CutCommandBuilder::hardwareEncoderName(codec);
    for (const HardwareEngineSetting &entry : settings.hardwareEngines) {
        if (!HardwareEngines::isLocal(entry.engine) || encoder.isEmpty())
            continue;
        auto probing = m_hardwareProbe(encoder);
        if (co_await std::move(probing)) {
            settings.engine = HardwareEngines::local;
            co_return settings;
        }
    }
    if (!settings.downgradeEnabled)
        throw KadrelError::hardwareEncoderUnavailable({segmentName});
    settings.useHardwareEncoder = false;
    if (!settings.crf) {
        if (!settings.rateControlMode)
            settings.rateControlMode = RateControlMode::crf;
        settings.crf = 23;
        if (!settings.preset)
            settings.preset = EncoderPreset::medium;
    }
    co_return settings;
}

QCoro::Task<SegmentExportSettings> CutService::resolveForExport(SegmentExportSettings settings,
                                                                std::optional<VideoInfo> videoInfo,
                                                                QString sourceAudioCodec, QString segmentName)
{
    const VideoInfo *info = videoInfo ? &*videoInfo : nullptr;
    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(settings, info);
    auto asking = availableHardwareEngines(codec, settings);
    const QSet<HardwareEngine> engines = co_await std::move(asking);
    const auto isAvailable = [engines](HardwareEngine engine) { return engines.contains(engine); };

    switch (ExportParamsBuilder::executionMode(settings, info, sourceAudioCodec, isAvailable)) {
    case ExportExecutionMode::structured: {
        auto resolving = resolveExportSettings(settings, videoInfo, segmentName);
        SegmentExportSettings resolved = co_await std::move(resolving);
        // Frozen from the settings as stored, before any downgrade, so that a
        // replay can still choose hardware on a machine that has it.
        if (ExportTypes::isStreamOrSpecialExport(settings.type))
            resolved.resolvedSnapshots = settings.resolvedSnapshots;
        else
            resolved.resolvedSnapshots = ExportParamsBuilder::makeResolvedSnapshots(settings, info, sourceAudioCodec,
                                                                                    true, snapshotTime());
        resolved.paramVersion = 2;
        co_return resolved;
    }
    case ExportExecutionMode::snapshot:
        if (settings.resolvedSnapshots && settings.resolvedSnapshots->selectedPath(info, sourceAudioCodec, isAvailable))
            co_return settings;
        throw KadrelError::exportSettingsUnavailable();
    case ExportExecutionMode::legacySettings:
    case ExportExecutionMode::snapshotMissing:
    case ExportExecutionMode::snapshotUnusable:
    case ExportExecutionMode::sourceChanged:
        break;
    }
    throw KadrelError::exportSettingsUnavailable();
}

// --- One output ------------------------------------------------------------------

QCoro::Task<std::optional<VideoPacketTimes>> CutService::copyEndPackets(QString sourcePath, QList<double> ends,
                                                                        double containerStart,
                                                                        CancellationToken token)
{
    if (ends.isEmpty())
        co_return std::nullopt;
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

QCoro::AsyncGenerator<ExportEvent> CutService::runVideoOutput(VideoOutput output, CancellationToken token)
{
    const VideoInfo *info = &output.videoInfo;
    const QStringList head = CutCommandBuilder::segmentCommandHead(output.sourcePath, output.start, output.end);
    const ResolvedVideoCodec codec = ExportParamsBuilder::resolvedCodec(output.settings, info);
    auto asking = availableHardwareEngines(codec, output.settings);
    const QSet<HardwareEngine> engines = co_await std::move(asking);
    const auto isAvailable = [engines](HardwareEngine engine) { return engines.contains(engine); };

    std::optional<ResolvedPathSnapshot> frozenPath;
    if (output.settings.resolvedSnapshots
        && ExportParamsBuilder::executionMode(output.settings, info, output.sourceAudioCodec, isAvailable)
               == ExportExecutionMode::snapshot) {
        frozenPath = output.settings.resolvedSnapshots->selectedPath(info, output.sourceAudioCodec, isAvailable);
    }
    // A stream copy's video stops where its last frame before the end is
    // decoded, not where "-t" stops it (see VideoPacketTimes).
    const QString decodeLimit =
        CutCommandBuilder::formatSeconds(output.copyDecodeLimit.value_or(output.end - output.start));
    const ExportCommandPlan plan = ExportCommandPlanner::withCopyEnd(
        ExportCommandPlanner::makePlan(output.settings, info, output.sourceAudioCodec, frozenPath), decodeLimit);
    const QStringList effective = plan.effectiveArgs();
    // Without arguments ffmpeg would pick encoders of its own: never run that.
    if (effective.isEmpty())
        throw KadrelError::exportSettingsUnavailable();
    const ProgressFrame frame{output.settings,
                              ExportParamsBuilder::resolvedOutputContainer(output.settings, info),
                              ExportProgressBuilder::lengthMicroseconds(output.end - output.start),
                              output.segmentIndex,
                              output.outputIndex,
                              output.totalSegments,
                              output.runStart};

    // Incomplete until ffmpeg has finished it: quitting meanwhile removes it.
    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{output.outputPath});
    std::optional<KadrelError> failure;
    try {
        QCORO_FOREACH(const FFmpegProgress &progress,
                      m_ffmpegRunner.run(head + effective + QStringList{output.outputPath}, token)) {
            if (token.isCancelled()) {
                writing.discardFiles();
                co_return;
            }
            ExportEvent event = frame.event(progress, effective, plan.extraArgs);
            co_yield event;
        }
    } catch (const KadrelError &error) {
        failure = error;
    }
    if (!failure) {
        if (!token.isCancelled())
            writing.keepFiles();
        else
            writing.discardFiles();
        co_return;
    }
    if (token.isCancelled()) {
        writing.discardFiles();
        throw CancellationError();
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
    failure.reset();
    try {
        QCORO_FOREACH(const FFmpegProgress &progress,
                      m_ffmpegRunner.run(head + retryParams + QStringList{output.outputPath}, token)) {
            if (token.isCancelled()) {
                writing.discardFiles();
                co_return;
            }
            ExportEvent event = frame.event(progress, retryParams, {});
            co_yield event;
        }
    } catch (const KadrelError &error) {
        failure = error;
    }
    if (failure) {
        if (token.isCancelled()) {
            writing.discardFiles();
            throw CancellationError();
        }
        throw failedOutput(writing, *failure, output.outputPath);
    }
    if (!token.isCancelled())
        writing.keepFiles();
    else
        writing.discardFiles();
}

QCoro::AsyncGenerator<ExportEvent> CutService::runAudioExtraction(AudioOutput output, QString &writtenPath,
                                                                  CancellationToken token)
{
    const QString source = absolutePath(output.sourcePath);
    const QString prefix = output.segmentPrefix.isEmpty() ? baseName(source) : output.segmentPrefix;
    const QString directory = absolutePath(output.outputDirectory);
    LocalJobRegistry::Job madeFolders = LocalJobRegistry::shared().begin();
    createOutputDirectory(directory, madeFolders);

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
    if (codec.isEmpty())
        throw KadrelError::noAudioTrack();
    const QString path = audioOutputPath(directory, prefix, creationTime, output.startTime, output.fileIndexSuffix,
                                         output.audioName, codec);
    if (!output.overwrite && QFileInfo::exists(path))
        throw KadrelError::fileAlreadyExists(path);

    const QStringList arguments =
        CutCommandBuilder::audioExtractionArguments(source, output.startTime, output.endTime, path);
    qCInfo(AppLog::exportLog).noquote()
        << QStringLiteral("音频提取: %1, 编码 %2").arg(QFileInfo(path).completeBaseName(), codec);
    const ProgressFrame frame{defaultSettings(ExportType::audio),
                              ExportFormat::mp4,
                              ExportProgressBuilder::lengthMicroseconds(output.endTime - output.startTime),
                              output.segmentIndex,
                              output.outputIndex,
                              output.totalSegments,
                              output.runStart};
    const QStringList params = CutCommandBuilder::audioProgressParams();

    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{path});
    std::optional<KadrelError> failure;
    try {
        QCORO_FOREACH(const FFmpegProgress &progress, m_ffmpegRunner.run(arguments, token)) {
            if (token.isCancelled())
                break;
            ExportEvent event = frame.event(progress, params, {});
            co_yield event;
        }
    } catch (const KadrelError &error) {
        failure = error;
    }
    if (failure) {
        if (token.isCancelled()) {
            writing.discardFiles();
            throw CancellationError();
        }
        throw failedOutput(writing, *failure, path);
    }
    if (!token.isCancelled())
        writing.keepFiles();
    else
        writing.discardFiles();
    writtenPath = path;
}

// --- Stream operations ---------------------------------------------------------------

QCoro::AsyncGenerator<ExportEvent> CutService::cutVideo(QString filePath, QList<Segment> segments,
                                                        QString segmentPrefix,
                                                        QMap<qint64, QString> destinationDirectories, bool overwrite,
                                                        CancellationToken token)
{
    const Clock::time_point runStart = Clock::now();
    const QString source = absolutePath(filePath);
    const QString namePrefix = segmentPrefix.isEmpty() ? baseName(source) : segmentPrefix;
    // Stops the probes that run beside the outputs (the stream list, the
    // packet times) whichever way the run ends.
    const CancelOnExit stopSideProbes;
    // Where the stream copies end is read from the source's packets near the
    // ends of the segments stored as master copies: one ffprobe run for all of
    // them, beside the probe of the source and on the clock of a source that
    // starts at 0 (nearly every file); read again when the source does not.
    QList<double> copyEnds;
    for (const Segment &entry : std::as_const(segments)) {
        if (!entry.properties.isDiscarded
            && entry.properties.exportSettings.value_or(defaultSettings(ExportType::master)).type == ExportType::master)
            copyEnds.append(entry.segment.end);
    }
    auto packetProbe = copyEndPackets(source, copyEnds, 0, token.linkedWith(stopSideProbes.token));
    std::optional<VideoPacketTimes> packetTimes;
    bool packetTimesRead = false;
    try {
        // One ffprobe run answers the media facts, the audio codec and the
        // creation time, and holds what the "-exif.json" snapshot is made of.
        auto probing = m_videoService.sourceFacts(source, token);
        const VideoService::SourceFacts facts = co_await std::move(probing);
        const VideoInfo &videoInfo = facts.info;
        const QString &audioCodec = facts.audioCodec;
        const QDateTime &creationTime = facts.creationTime;
        if (const double containerStart = VideoPacketTimes::containerStart(facts.fullReport); containerStart != 0)
            packetProbe = copyEndPackets(source, copyEnds, containerStart, token.linkedWith(stopSideProbes.token));

        // A segment too short for one frame would only give an empty file;
        // it is left out like a discarded one (the preflight has said so).
        QList<Segment> exportable;
        for (const Segment &entry : segments) {
            if (entry.properties.isDiscarded)
                continue;
            if (!FrameSpan::holdsAFrame(entry.segment.start, entry.segment.end, videoInfo.frameRate)) {
                qCInfo(AppLog::exportLog).noquote()
                    << QStringLiteral("批量导出: 片段 %1 不足一帧，不导出").arg(entry.segment.id);
                continue;
            }
            exportable.append(entry);
        }
        if (exportable.isEmpty())
            throw KadrelError::exportFailed(noExportableSegmentsText());

        // Everything is resolved before the first file is written: a segment
        // that cannot run stops the run with nothing written.
        QList<PreparedExportSettings> prepared;
        for (const Segment &entry : exportable) {
            const QString segmentName = segmentDisplayName(entry.properties.name, entry.segment.id, segmentPrefix);
            const SegmentExportSettings settings =
                entry.properties.exportSettings.value_or(defaultSettings(ExportType::master));
            auto resolving = resolveForExport(settings, videoInfo, audioCodec, segmentName);
            const SegmentExportSettings resolved = co_await std::move(resolving);
            prepared.append(PreparedExportSettings{entry.segment.id, resolved});
        }
        ExportEvent announced = ExportEvent::prepared(prepared);
        co_yield announced;

        // Every output's path, known before the first is written. Without
        // `overwrite` one that exists already stops the run here, nothing
        // written; the workflow asks and runs again. A segment without a folder
        // (or an audio segment of a source without audio) has no path yet and
        // fails when its turn comes, after the outputs before it.
        QStringList plannedPaths;
        for (qsizetype i = 0; i < exportable.size(); ++i) {
            const Segment &entry = exportable.at(i);
            const auto directoryEntry = destinationDirectories.constFind(entry.segment.id);
            const SegmentExportSettings &resolved = prepared.at(i).settings;
            const qint64 outputNumber = i + 1;
            QString planned;
            if (directoryEntry != destinationDirectories.cend()) {
                const QString directory = absolutePath(*directoryEntry);
                if (resolved.type != ExportType::audio) {
                    planned = videoOutputPath(directory, namePrefix, creationTime, entry.segment.start, outputNumber,
                                              entry.properties.name, resolved, videoInfo);
                } else if (!audioCodec.isEmpty()) {
                    planned = audioOutputPath(directory, namePrefix, creationTime, entry.segment.start,
                                              QLatin1Char('-') + QString::number(outputNumber), entry.properties.name,
                                              audioCodec);
                }
            }
            plannedPaths.append(planned);
        }
        if (!overwrite) {
            for (const QString &planned : std::as_const(plannedPaths)) {
                if (!planned.isEmpty() && QFileInfo::exists(planned))
                    throw KadrelError::fileAlreadyExists(planned);
            }
        }

        // "-format.json" takes an ffprobe run of its own: it runs beside the
        // first output and is read when the outputs are done.
        auto streamListing = m_metadataService.streamReport(source, token.linkedWith(stopSideProbes.token));

        const int total = int(exportable.size());
        QStringList outputDirectories;
        for (const Segment &entry : std::as_const(exportable)) {
            if (const auto found = destinationDirectories.constFind(entry.segment.id);
                found != destinationDirectories.cend())
                outputDirectories.append(absolutePath(*found));
        }
        OutputFolders outputFolders(outputDirectories);
        QStringList outputFiles;
        QList<std::pair<qint64, KadrelError>> failedOutputs;
        int outputNumber = 1;
        for (qsizetype i = 0; i < exportable.size(); ++i) {
            const Segment &entry = exportable.at(i);
            if (token.isCancelled()) {
                qCInfo(AppLog::exportLog) << "批量导出已取消";
                co_return;
            }
            const SegmentExportSettings &resolved = prepared.at(i).settings;
            const auto directoryEntry = destinationDirectories.constFind(entry.segment.id);
            if (directoryEntry == destinationDirectories.cend()) {
                throw KadrelError::exportFailed(missingDirectoryText(
                    segmentDisplayName(entry.properties.name, entry.segment.id, segmentPrefix)));
            }
            const QString directory = absolutePath(*directoryEntry);
            // A folder that is gone or closed fails its own output only: the
            // others still go where they were asked to.
            if (std::optional<KadrelError> folderFailure = outputFolders.prepare(directory)) {
                qCWarning(AppLog::exportLog).noquote()
                    << QStringLiteral("批量导出 [%1/%2] 目标文件夹不可写: %3")
                           .arg(outputNumber)
                           .arg(total)
                           .arg(folderFailure->detail());
                failedOutputs.append({entry.segment.id, *folderFailure});
                ++outputNumber;
                ExportEvent given = ExportEvent::outputEnded({entry.segment.id, QString(), folderFailure->message()});
                co_yield given;
                continue;
            }

            QString writtenPath;
            std::optional<KadrelError> outputFailure;
            try {
                if (resolved.type == ExportType::audio) {
                    AudioOutput output;
                    output.sourcePath = source;
                    output.startTime = entry.segment.start;
                    output.endTime = entry.segment.end;
                    output.audioName = entry.properties.name;
                    output.segmentPrefix = segmentPrefix;
                    output.outputDirectory = directory;
                    // Decided above for the whole run.
                    output.overwrite = true;
                    output.fileIndexSuffix = QLatin1Char('-') + QString::number(outputNumber);
                    output.creationTime = creationTime;
                    output.sourceAudioCodec = audioCodec;
                    output.totalSegments = total;
                    output.segmentIndex = entry.segment.id;
                    output.outputIndex = outputNumber;
                    output.runStart = runStart;
                    QCORO_FOREACH(ExportEvent &event, runAudioExtraction(output, writtenPath, token)) {
                        co_yield event;
                    }
                } else {
                    writtenPath = plannedPaths.at(i);
                    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("批量导出 [%1/%2]: %3")
                                                               .arg(outputNumber)
                                                               .arg(total)
                                                               .arg(QFileInfo(writtenPath).completeBaseName());
                    VideoOutput output;
                    output.sourcePath = source;
                    output.start = entry.segment.start;
                    output.end = entry.segment.end;
                    output.settings = resolved;
                    output.outputPath = writtenPath;
                    output.videoInfo = videoInfo;
                    output.sourceAudioCodec = audioCodec;
                    output.totalSegments = total;
                    output.segmentIndex = entry.segment.id;
                    output.outputIndex = outputNumber;
                    output.runStart = runStart;
                    if (resolved.type == ExportType::master
                        && ExportCommandPlanner::copiesVideo(
                            ExportCommandPlanner::makePlan(resolved, &videoInfo, audioCodec))) {
                        if (!packetTimesRead) {
                            packetTimes = co_await std::move(packetProbe);
                            packetTimesRead = true;
                        }
                        if (packetTimes)
                            output.copyDecodeLimit = packetTimes->decodeLimit(output.start, output.end);
                    }
                    QCORO_FOREACH(ExportEvent &event, runVideoOutput(output, token)) {
                        co_yield event;
                    }
                }
            } catch (const KadrelError &error) {
                // The folder went away or closed while ffmpeg wrote into it:
                // that output's failure. Anything else (a full disk, a broken
                // source, ffmpeg killed) ends the run.
                if (token.isCancelled() || !unwritableFolder(directory))
                    throw;
                outputFailure = error;
            }
            // ffmpeg may finish a file whose folder was removed under it.
            if (!outputFailure && !token.isCancelled() && !QFileInfo::exists(writtenPath))
                outputFailure = unwritableFolder(directory);
            if (outputFailure) {
                const KadrelError folderFailure = unwritableFolder(directory).value_or(*outputFailure);
                qCWarning(AppLog::exportLog).noquote()
                    << QStringLiteral("批量导出 [%1/%2] 目标文件夹写入失败: %3")
                           .arg(outputNumber)
                           .arg(total)
                           .arg(folderFailure.detail());
                failedOutputs.append({entry.segment.id, folderFailure});
                ++outputNumber;
                ExportEvent given = ExportEvent::outputEnded({entry.segment.id, QString(), folderFailure.message()});
                co_yield given;
                continue;
            }
            // An output stopped by the cancellation is not a written output.
            if (token.isCancelled()) {
                qCInfo(AppLog::exportLog) << "批量导出已取消";
                co_return;
            }
            if (resolved.type == ExportType::audio) {
                qCInfo(AppLog::exportLog).noquote() << QStringLiteral("批量导出 [%1/%2]: %3")
                                                           .arg(outputNumber)
                                                           .arg(total)
                                                           .arg(QFileInfo(writtenPath).fileName());
            }
            outputFiles.append(writtenPath);
            ++outputNumber;
            // Reported at once: should a later output stop the run (a full
            // disk), this one is finished and stays.
            ExportEvent written = ExportEvent::outputEnded({entry.segment.id, writtenPath, QString()});
            co_yield written;
        }

        // Nothing written at all is the run's failure, not a result.
        if (outputFiles.isEmpty() && !failedOutputs.isEmpty())
            throw failedOutputs.first().second;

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

        const double duration = secondsSince(runStart);
        qCInfo(AppLog::exportLog).noquote()
            << QStringLiteral("批量导出完成: %1 个文件, 耗时 %2s").arg(outputFiles.size()).arg(oneDecimal(duration));
        ExportResult result{outputFiles, duration, {}};
        for (const auto &[segmentId, error] : std::as_const(failedOutputs))
            result.failedOutputs.append({segmentId, error.message()});
        ExportEvent completed = ExportEvent::completed(result);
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
    const QString source = absolutePath(filePath);
    // As for a whole run: the packet times of a master copy's end are read
    // beside the probe of the source.
    const CancelOnExit stopSideProbe;
    const QList<double> copyEnds =
        exportSettings.type == ExportType::master ? QList<double>{end} : QList<double>{};
    auto packetProbe = copyEndPackets(source, copyEnds, 0, token.linkedWith(stopSideProbe.token));
    try {
        if (exportSettings.type == ExportType::audio) {
            AudioOutput output;
            output.sourcePath = source;
            output.startTime = start;
            output.endTime = end;
            output.audioName = segmentName;
            output.segmentPrefix = segmentPrefix;
            output.outputDirectory = outputDirectory;
            output.overwrite = overwrite;
            output.runStart = Clock::now();
            QString writtenPath;
            QCORO_FOREACH(ExportEvent &event, runAudioExtraction(output, writtenPath, token)) {
                co_yield event;
            }
            if (token.isCancelled())
                co_return;
            const double duration = secondsSince(output.runStart);
            qCInfo(AppLog::exportLog).noquote() << QStringLiteral("音频提取完成: %1, 耗时 %2s")
                                                       .arg(QFileInfo(writtenPath).fileName(), oneDecimal(duration));
            ExportEvent completed = ExportEvent::completed(ExportResult{QStringList(writtenPath), duration, {}});
            co_yield completed;
            co_return;
        }

        const QString namePrefix = segmentPrefix.isEmpty() ? baseName(source) : segmentPrefix;
        const QString directory = absolutePath(outputDirectory);
        LocalJobRegistry::Job madeFolders = LocalJobRegistry::shared().begin();
        createOutputDirectory(directory, madeFolders);

        auto probing = m_videoService.sourceFacts(source, token);
        const VideoService::SourceFacts facts = co_await std::move(probing);
        const VideoInfo &videoInfo = facts.info;
        const QString &audioCodec = facts.audioCodec;
        if (const double containerStart = VideoPacketTimes::containerStart(facts.fullReport); containerStart != 0)
            packetProbe = copyEndPackets(source, copyEnds, containerStart, token.linkedWith(stopSideProbe.token));
        const QString resolutionName = segmentDisplayName   ? *segmentDisplayName
                                       : segmentName        ? *segmentName
                                                            : defaultSegmentName();
        // Nothing is written for a segment too short to hold a frame.
        if (!FrameSpan::holdsAFrame(start, end, videoInfo.frameRate))
            throw KadrelError::exportFailed(shorterThanFrameText(resolutionName));
        auto resolving = resolveForExport(exportSettings, videoInfo, audioCodec, resolutionName);
        const SegmentExportSettings resolved = co_await std::move(resolving);
        ExportEvent prepared = ExportEvent::prepared(QList<PreparedExportSettings>(1, PreparedExportSettings{int(segmentId), resolved}));
        co_yield prepared;

        const QString path = videoOutputPath(directory, namePrefix, facts.creationTime, start, std::nullopt,
                                             segmentName, resolved, videoInfo);
        if (!overwrite && QFileInfo::exists(path))
            throw KadrelError::fileAlreadyExists(path);

        const QString fileBaseName = QFileInfo(path).completeBaseName();
        qCInfo(AppLog::exportLog).noquote() << QStringLiteral("单段导出: %1").arg(fileBaseName);
        VideoOutput output;
        output.sourcePath = source;
        output.start = start;
        output.end = end;
        output.settings = resolved;
        output.outputPath = path;
        output.videoInfo = videoInfo;
        output.sourceAudioCodec = audioCodec;
        output.runStart = exportStart;
        if (resolved.type == ExportType::master
            && ExportCommandPlanner::copiesVideo(ExportCommandPlanner::makePlan(resolved, &videoInfo, audioCodec))) {
            if (const std::optional<VideoPacketTimes> times = co_await std::move(packetProbe))
                output.copyDecodeLimit = times->decodeLimit(start, end);
        }
        QCORO_FOREACH(ExportEvent &event, runVideoOutput(output, token)) {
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
    AudioOutput output;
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
        QCORO_FOREACH(ExportEvent &event, runAudioExtraction(output, writtenPath, token)) {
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
    const QString source = absolutePath(filePath);
    const QString dataDirectory = ProjectRepository::dataDirectory(source);
    if (const auto failure = FolderCreation::create(dataDirectory))
        throw KadrelError::fileIOFailed(*failure);
    const QString proxyPath = VideoService::proxyVideoPath(source);
    const QString temporaryPath = proxyPath + QStringLiteral(".part");
    const QString proxyBaseName = QFileInfo(dataDirectory).fileName();
    // What an interrupted run left behind.
    QFile::remove(temporaryPath);

    auto probing = m_videoService.videoInfo(source, token);
    const VideoInfo videoInfo = co_await std::move(probing);
    auto askingHardware = m_hardwareProbe(CutCommandBuilder::hardwareEncoderName(ResolvedVideoCodec::h264));
    const bool hardware = co_await std::move(askingHardware);
    const QStringList arguments = CutCommandBuilder::proxyArguments(source, temporaryPath, hardware);
    if (hardware) {
        qCInfo(AppLog::proxy).noquote() << QStringLiteral("代理视频启用硬件编码: %1 -b:v 2500k")
                                               .arg(CutCommandBuilder::hardwareEncoderName(ResolvedVideoCodec::h264));
    }
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("生成代理视频: %1_proxy.mp4").arg(proxyBaseName);

    const ProgressFrame frame{defaultSettings(ExportType::proxy), ExportFormat::mp4,
                              ExportProgressBuilder::lengthMicroseconds(videoInfo.duration), 0, 1, 1, runStart};
    const QStringList params = CutCommandBuilder::proxyProgressParams();
    // Quitting before the move into place removes the partial file.
    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{temporaryPath});
    try {
        QCORO_FOREACH(const FFmpegProgress &progress, m_ffmpegRunner.run(arguments, token)) {
            if (token.isCancelled())
                break;
            ExportEvent event = frame.event(progress, params, {});
            co_yield event;
        }
    } catch (const KadrelError &) {
        // A failed run (an error exit, a stall, a signal we did not send) leaves
        // its partial file as it is; the older proxy stays in place.
        if (!token.isCancelled())
            throw;
    }
    if (token.isCancelled()) {
        QFile::remove(temporaryPath);
        qCInfo(AppLog::exportLog) << "代理视频生成已取消";
        throw CancellationError();
    }

    // One rename: the older proxy stays playable until the new one replaces it,
    // and stays as it was if the move fails.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporaryPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(proxyPath).toStdString()), error);
    if (error) {
        const QString description = QString::fromLocal8Bit(error.message());
        QFile::remove(temporaryPath);
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("代理视频发布失败: %1").arg(description);
        throw KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::proxyPublishFailed, {description}));
    }
    writing.keepFiles();

    const double duration = secondsSince(runStart);
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("代理视频生成完成, 耗时 %1s").arg(oneDecimal(duration));
    ExportEvent completed = ExportEvent::completed(ExportResult{QStringList(proxyPath), duration, {}});
    co_yield completed;
}
