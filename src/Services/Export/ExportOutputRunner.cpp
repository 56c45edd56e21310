#include "Services/Export/ExportOutputRunner.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/LocalJobRegistry.h"
#include "Foundation/OutputTemporary.h"
#include "Foundation/SystemErrorText.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Planning/AudioExtractCommand.h"
#include "Planning/DecodeCheckCommand.h"
#include "Planning/ExportFileNaming.h"
#include "Planning/ExportOutputCommand.h"
#include "Planning/ExportOutputName.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/ExportOutputCheck.h"
#include "Services/Export/ExportOutputFolders.h"
#include "Services/Export/ExportProgressFrame.h"
#include "Services/Export/ExportTrackTexts.h"
#include "Services/Export/MovEditListTrim.h"
#include "Services/Export/WrittenOutput.h"
#include "Services/FFmpegIntoTemporary.h"
#include "Services/FFmpegRunner.h"
#include "Services/ToolProcess.h"
#include "Services/Video/MovVideoTrack.h"
#include "Services/Video/VideoService.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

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

// A copy begins at a picture decoding can start from (ExportOutputCommand
// sees to that), but a player of the file starts at the last keyframe its
// index lists before the first frame shown, and ffmpeg lists as keyframes
// the recovery points of an intra refresh, which need not decode clean from
// there. Where the file's own index would have its first picture decoded
// from such a one, the file is decoded from its first sample.
void logNoFirstSampleStart(const QString &path, const QString &error)
{
    qCWarning(AppLog::exportLog).noquote() << QStringLiteral("无法让副本从首帧解码: %1 %2").arg(QFileInfo(path).fileName(), error);
}

void decodeFromCleanStart(WrittenOutput &written)
{
    const std::optional<MovVideoTrack> track = written.videoTrack(0);
    if (!track)
        return;
    const VideoFrameIndex shown = track->frameIndex();
    if (shown.isEmpty() || !track->earlierDecodeStart(shown.timeOf(0)))
        return;
    QString error;
    if (!MovEditListTrim::decodeOutputFromFirstSample(written, &error))
        logNoFirstSampleStart(written.path(), error);
}

// A finished file that does not hold what was asked of it is removed and
// named as such, not given its name looking done. It is checked as read
// after its run when it was (`read`), else from `written`.
void checkOutput(LocalJobRegistry::Job &writing, const QString &written, const std::optional<WrittenOutput> &read,
                 const QString &path, const ExportOutputCheck::Expected &expected,
                 const std::optional<ExportOutputCheck::DecodedSound> &sound)
{
    const QString name = QFileInfo(path).fileName();
    const std::optional<QString> shortfall = read ? ExportOutputCheck::shortfall(*read, name, expected, sound)
                                                  : ExportOutputCheck::shortfall(written, name, expected, sound);
    if (!shortfall)
        return;
    qCWarning(AppLog::exportLog).noquote() << *shortfall;
    writing.discardFiles();
    throw ExportOutputRunner::InexactOutput(KadrelError::exportFailed(*shortfall));
}

// The system refused a file of the output at `path` (its temporary or its
// final name).
KadrelError refusedOutput(const QString &path, int error)
{
    return KadrelError::fileIOFailed(path + QStringLiteral(": ") + SystemErrorText::of(error));
}

// Ends the writing of an output after its last ffmpeg run: a finished file is
// renamed to its final name, a cancelled one removed; a failure is thrown as
// the output's (or as CancellationError when the run failed while being cancelled).
void finishOutput(LocalJobRegistry::Job &writing, OutputTemporary &temporary,
                  const std::optional<KadrelError> &failure, const QString &path, const CancellationToken &token)
{
    if (failure) {
        if (token.isCancelled()) {
            writing.discardFiles();
            throw CancellationError();
        }
        throw failedOutput(writing, *failure, path);
    }
    if (token.isCancelled()) {
        writing.discardFiles();
        return;
    }
    if (const int error = temporary.commit(); error != 0)
        throw failedOutput(writing, refusedOutput(path, error), path);
    writing.keepFiles();
}

// Where the timeline of a source whose clock jumps back ends: after its
// last frame before the jump. None for a source whose clock runs on.
std::optional<double> clockEnd(const VideoFrameIndex *index, double frameRate)
{
    if (!index || !index->jump() || index->isEmpty())
        return std::nullopt;
    return index->lastFrame() + (frameRate > 0 ? 1 / frameRate : 0);
}

// An output of a range that begins where the clock has jumped back holds
// nothing of the timeline: it is refused before anything is written, saying
// where the jump is and what to do about it.
void refusePastClockJump(const VideoFrameIndex *index, double frameRate, double start, const QString &path)
{
    const std::optional<double> end = clockEnd(index, frameRate);
    if (!end || start < *end - VideoFrameIndex::allowance)
        return;
    const QString name = QFileInfo(path).fileName();
    qCWarning(AppLog::exportLog).noquote()
        << QStringLiteral("片段位于时间戳回跳之后，不导出: %1 (%2s)").arg(name).arg(index->jump()->at);
    throw ExportOutputRunner::InexactOutput(KadrelError::exportFailed(L10nRuntime::text(
        L10nKeys::Reason::pastClockJump, {name, TimeUtils::formatTime(index->jump()->at)})));
}

// The range an audio output copies and the sound it must hold: a source
// whose clock jumps back is read and copied only up to the jump; the sound
// runs as far as the source's does within the range.
struct SoundRange {
    double end = 0; // as the command takes it: not above the start for the whole file
    std::optional<qint64> readableBytes;
    ExportOutputCheck::Expected expected;
};

SoundRange soundRange(const ExportOutputRunner::AudioOutput &output)
{
    SoundRange range;
    range.end = output.endTime;
    const VideoInfo *info = output.videoInfo ? &*output.videoInfo : nullptr;
    const VideoFrameIndex *index = output.frameIndex.get();
    double end = output.endTime > output.startTime ? output.endTime : (info ? info->duration : 0);
    if (const std::optional<double> jumpEnd = clockEnd(index, info ? info->frameRate : 0)) {
        end = end > output.startTime ? std::min(end, *jumpEnd) : *jumpEnd;
        range.end = end;
        if (index->jump()->bytePosition > 0)
            range.readableBytes = index->jump()->bytePosition;
    }
    if (!info)
        return range;
    const double soundStart = std::max(output.startTime, info->audioStartTime);
    const double soundEnd = info->audioDuration > 0 ? std::min(end, info->audioStartTime + info->audioDuration) : end;
    range.expected.soundLength = std::max(soundEnd - soundStart, 0.0);
    range.expected.soundMayEndEarly = info->audioDuration <= 0;
    return range;
}

// ffmpeg ends a stream copy by decoding time: with B-frames the file holds
// frames shown at or after the segment's end, which its last frames refer to.
// The edit list keeps them for decoding and hides them. A file whose index
// cannot carry that (the user's own arguments made it fragmented or left the
// edit list out) stays as ffmpeg wrote it; the export check warns of those.
// A copy that begins `lead` seconds before its segment
// (ExportOutputCommand::lead) starts there by the same edit lists, and is
// decoded from its first picture: the keyframes between are called so by
// the bitstream's recovery points, which need not decode clean (the copy
// begins where they do). Every
// track ends there too: the sound, and the subtitles, whose last cue ffmpeg
// lets run on (encodes included).
void cutToSegment(WrittenOutput &written, double lead, double length)
{
    const QString &path = written.path();
    QString error;
    switch (MovEditListTrim::trimOutput(written, lead, length, &error)) {
    case MovEditListTrim::Outcome::notTrimmable:
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("流复制无法按编辑列表截止: %1 %2").arg(QFileInfo(path).fileName(), error);
        break;
    case MovEditListTrim::Outcome::startsLate:
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("流复制起点前 %1 秒内没有关键帧: %2").arg(lead).arg(QFileInfo(path).fileName());
        break;
    case MovEditListTrim::Outcome::trimmed:
    case MovEditListTrim::Outcome::alreadyFits: break;
    }
}

// Where a segment's ends go to ffmpeg: the own times of the frames they stand
// for, so that each frame falls in exactly one segment whatever the rounding
// of the times on the way (a cut kept a microsecond past its frame would
// otherwise lose that frame to both sides). The timeline's start and its end
// stay where they are (the sound before the first frame, after the last).
struct CommandTimes {
    double start = 0;
    double end = 0;
};

// Where a segment ends in the file. An end past the last frame stops with
// the file's own end: a copy of an MP4 would otherwise show the frames its
// edit list hides there. A track whose duration ends before its last frame is
// shown (a variable-rate recording whose last samples are given a tick each)
// still shows that frame, which a segment running to the end keeps.
double outputEnd(const ExportOutputRunner::VideoOutput &output)
{
    const double duration = output.videoInfo.duration;
    if (duration <= 0 || output.end < duration - VideoFrameIndex::allowance)
        return output.end;
    const VideoFrameIndex *index = output.frames.index.get();
    if (index && !index->isEmpty() && duration <= index->lastFrame() + VideoFrameIndex::allowance)
        return index->lastFrame() + (output.videoInfo.frameRate > 0 ? 1 / output.videoInfo.frameRate : 0.001);
    return std::min(output.end, duration);
}

CommandTimes commandTimes(const ExportOutputRunner::VideoOutput &output)
{
    const VideoFrameIndex *index = output.frames.index.get();
    if (!index || index->isEmpty())
        return {output.start, output.end};
    const auto onFrame = [index](double seconds) {
        return seconds <= index->timeOf(0) + VideoFrameIndex::allowance
                || seconds > index->lastFrame() + VideoFrameIndex::allowance
            ? seconds
            : index->snapped(seconds);
    };
    return {onFrame(output.start), onFrame(std::max(outputEnd(output), output.start))};
}

// How the source is read for the output.
ExportOutputCommand::Reading reading(const ExportOutputRunner::VideoOutput &output, double start)
{
    ExportOutputCommand::Reading reading;
    if (const VideoFrameIndex *index = output.frames.index.get()) {
        if (index->jump() && index->jump()->bytePosition > 0)
            reading.readableBytes = index->jump()->bytePosition;
        reading.keyframeBefore = index->keyframeAtOrBefore(start);
    }
    reading.frames = output.frames.index;
    // A file read packet by packet may have pictures without times; an
    // MP4/MOV gives every sample its time.
    reading.fillsMissingTimes = !output.frames.track;
    if (output.frames.track) {
        reading.dropsCorruptPackets = output.frames.track->isCutOff();
        if (const std::optional<MovVideoTrack::DecodeStart> from = output.frames.track->earlierDecodeStart(start)) {
            reading.decodeFrom = from->time;
            reading.decodeFromSeekable = from->seekable;
        }
    }
    return reading;
}

// What the output must hold: the streams planned and, for a copy of every
// frame, the segment's frames; an encode must reach the segment's length.
ExportOutputCheck::Expected expected(const ExportOutputCommand &command, const ExportOutputRunner::VideoOutput &output)
{
    ExportOutputCheck::Expected expected;
    const ExportOutputCommand::PlannedStreams &planned = command.plannedStreams();
    if (!planned.leftToFfmpeg) {
        expected.video = planned.video;
        expected.audio = planned.audio;
        expected.subtitle = planned.subtitle;
    }
    const VideoFrameIndex *index = output.frames.index.get();
    if (command.copiesVideo() && index && !index->isEmpty())
        expected.frames = index->count(output.start, outputEnd(output));
    expected.frameDuration = output.videoInfo.frameRate > 0 ? 1 / output.videoInfo.frameRate : 0;
    if (!command.copiesVideo() && expected.frameDuration > 0)
        expected.length = output.end - output.start;
    // A source whose data is missing behind its index holds only the pictures
    // before its end: a copy of a segment that runs on past them holds each
    // of its pictures that exist, and must still reach the segment's length.
    // A recording cut off in the writing lacks only its last picture, which
    // no decoder shows: its copies hold what the source shows.
    if (command.copiesVideo() && output.frames.track && output.frames.track->missingSamples() > 1
        && expected.frameDuration > 0)
        expected.length = output.end - output.start;
    return expected;
}

// Where the progress of a run of `planned` stands in the export.
ExportProgressFrame progressFrame(const ExportOutputRunner::VideoOutput &output, const ExportOutputCommand &planned)
{
    return ExportProgressFrame{output.settings,
                               planned.container(),
                               ExportProgressBuilder::lengthMicroseconds(planned.length() + planned.lead()),
                               output.segmentIndex,
                               output.outputIndex,
                               output.totalSegments,
                               output.runStart};
}

// Where the n-th subtitle stream converted ahead of an output goes (built
// outside the coroutine: string literals in a coroutine body trip a GCC 12
// code-generation bug).
QString convertedSubtitlesPath(const QTemporaryDir &folder, qsizetype n)
{
    return folder.filePath(QStringLiteral("subtitles-%1.mp4").arg(n));
}


// How many of a copy's first pictures are decoded to tell whether it begins
// where decoding is clean: a picture that leans on one the copy lacks breaks
// at once, and so do the pictures after it.
constexpr qsizetype checkedPictures = 12;
// Keyframes tried before a copy that decoded with errors, before it is begun
// at the file's start instead.
constexpr int keyframesTried = 8;
// Pictures a decoder holds back before it shows the first (B-frames and
// their reordering), at most.
constexpr qsizetype heldBack = 16;

// The packets of a copy read for its check: those before its first frame
// shown (its edit list hides them; they are decoded all the same) and its
// first pictures. None when its video track cannot be read: no copy to check.
std::optional<qsizetype> checkedPackets(const WrittenOutput &written)
{
    const std::optional<MovVideoTrack> track = written.videoTrack(0);
    if (!track)
        return std::nullopt;
    qsizetype shown = 0;
    for (qsizetype n = 0; n < track->sampleCount(); ++n) {
        if (track->isShown(n) && ++shown == checkedPictures)
            return n + 1 + heldBack;
    }
    return track->sampleCount();
}

// Whether the output's begin can be checked by decoding and moved by its edit
// list: a copy into an MP4/MOV (whose video track the caller reads).
bool beginsByEditList(const ExportOutputCommand &command)
{
    return command.copiesVideo() && command.endsByEditList()
        && (command.container() == ExportFormat::mp4 || command.container() == ExportFormat::mov);
}

// Where the copy planned by `command` begins in the source (timeline
// seconds): the keyframe its seek lands on, or the file's start.
double copyBegin(const ExportOutputCommand &command, const VideoFrameIndex *index, double start)
{
    if (!command.seeksInput())
        return 0;
    const double seekTo = start - command.lead();
    if (index)
        return index->keyframeAtOrBefore(seekTo).value_or(0);
    return seekTo;
}

// The output whose first pictures decode with errors where the source's do
// not: removed and named as such.
void rejectBrokenBegin(LocalJobRegistry::Job &writing, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    qCWarning(AppLog::exportLog).noquote() << QStringLiteral("输出的开头解码出错: %1").arg(name);
    writing.discardFiles();
    throw ExportOutputRunner::InexactOutput(
        KadrelError::exportFailed(L10nRuntime::text(L10nPlatformKeys::Export::decodesWithErrors, {name})));
}

void logRestart(const QString &path, double from)
{
    qCWarning(AppLog::exportLog).noquote()
        << QStringLiteral("流复制的起点解码出错，改从 %1 秒处复制: %2").arg(from).arg(QFileInfo(path).fileName());
}

} // namespace

ExportOutputRunner::ExportOutputRunner(const FFmpegRunner &ffmpegRunner, VideoService &videoService)
    : m_ffmpegRunner(ffmpegRunner), m_videoService(videoService)
{
}

QString ExportOutputRunner::absolutePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString ExportOutputRunner::namePrefix(const QString &segmentPrefix, const QString &sourcePath)
{
    return segmentPrefix.isEmpty() ? QFileInfo(sourcePath).completeBaseName() : segmentPrefix;
}

QString ExportOutputRunner::audioOutputPath(const AudioOutput &output)
{
    const ExportOutputName name{namePrefix(output.segmentPrefix, absolutePath(output.sourcePath)),
                                output.creationTime.value_or(QDateTime()), output.startTime, output.outputNumber,
                                output.audioName};
    return ExportFileNaming::outputPath(absolutePath(output.outputDirectory),
                                        name.audio(output.sourceAudioCodec.value_or(QString())).name);
}

QCoro::AsyncGenerator<ExportEvent> ExportOutputRunner::runFFmpeg(QStringList arguments, ExportProgressFrame frame,
                                                                 QStringList params, QStringList configParams,
                                                                 CancellationToken token,
                                                                 std::optional<KadrelError> &failure) const
{
    try {
        QCORO_FOREACH(const FFmpegProgress &progress, m_ffmpegRunner.run(arguments, token)) {
            if (token.isCancelled())
                break;
            ExportEvent event = frame.event(progress, params, configParams);
            co_yield event;
        }
    } catch (const KadrelError &error) {
        failure = error;
    }
}

QCoro::Task<std::optional<ToolProcess::Result>> ExportOutputRunner::runProbe(QStringList arguments,
                                                                               CancellationToken token) const
{
    ToolProcess::Request request;
    request.program = m_ffmpegRunner.toolLocator().ffprobeURL();
    request.arguments = std::move(arguments);
    request.environment = m_ffmpegRunner.toolLocator().environment();
    // From the file's start a decode may read a long way in.
    request.timeout = std::chrono::minutes(30);
    try {
        auto running = ToolProcess::run(std::move(request), token);
        ToolProcess::Result result = co_await std::move(running);
        if (result.ending != ToolProcess::Ending::exited)
            co_return std::nullopt;
        co_return result;
    } catch (const ToolProcess::LaunchError &) {
        co_return std::nullopt;
    } catch (const CancellationError &) {
        // A quit while the finished file is checked keeps it as written; a
        // cancelled run goes by its own token.
        co_return std::nullopt;
    }
}

QCoro::Task<bool> ExportOutputRunner::decodesWithErrors(QString path, std::optional<double> from,
                                                        qsizetype packets, CancellationToken token) const
{
    auto running = runProbe(DecodeCheckCommand::arguments(path, from, packets), token);
    const std::optional<ToolProcess::Result> result = co_await std::move(running);
    // A decode that cannot be run or timed out tells nothing: the copy
    // stays as planned.
    co_return result && (result->exitCode != 0 || DecodeCheckCommand::reportsDecodeErrors(result->standardErrorTail));
}

QCoro::Task<std::optional<ExportOutputCheck::DecodedSound>>
ExportOutputRunner::decodedSound(QString path, SourceSound source, CancellationToken token) const
{
    auto decoding = runProbe(DecodeCheckCommand::soundArguments(path), token);
    const std::optional<ToolProcess::Result> written = co_await std::move(decoding);
    if (!written)
        co_return std::nullopt;
    ExportOutputCheck::DecodedSound sound;
    sound.length = DecodeCheckCommand::soundLength(written->standardOutput);
    sound.errors = written->exitCode != 0 || DecodeCheckCommand::reportsDecodeErrors(written->standardErrorTail);
    if (sound.errors) {
        auto again = runProbe(DecodeCheckCommand::soundArguments(source.path, std::pair{source.start, source.end},
                                                                 source.input),
                              token);
        const std::optional<ToolProcess::Result> read = co_await std::move(again);
        sound.errors = read && read->exitCode == 0 && !DecodeCheckCommand::reportsDecodeErrors(read->standardErrorTail);
    }
    co_return sound;
}

QCoro::Task<void> ExportOutputRunner::finishChecked(LocalJobRegistry::Job &writing, OutputTemporary &temporary,
                                                    std::optional<KadrelError> failure, QString path,
                                                    ExportOutputCheck::Expected expected, CancellationToken token,
                                                    std::optional<SourceSound> source,
                                                    std::optional<WrittenOutput> written) const
{
    if (!failure && !token.isCancelled()) {
        std::optional<ExportOutputCheck::DecodedSound> sound;
        if (expected.soundLength > 0 && source && QFileInfo(temporary.path()).size() > 0) {
            auto decoding = decodedSound(temporary.path(), *source, token);
            sound = co_await std::move(decoding);
        }
        if (!token.isCancelled())
            checkOutput(writing, temporary.path(), written, path, expected, sound);
    }
    // The file is let go before it takes its name.
    written.reset();
    finishOutput(writing, temporary, failure, path, token);
}

QCoro::Task<std::optional<ExportOutputCommand::Reading>>
ExportOutputRunner::cleanStartBefore(VideoOutput output, double begin, double start, CancellationToken token) const
{
    // The keyframes before the one the copy began at, latest first: the
    // first from which the source decodes clean through the segment's first
    // pictures; else the file's start, from which the source decodes as it
    // does when it is played, unless it breaks there too (the errors are the
    // source's own, and the copy stays as it was).
    ExportOutputCommand::Reading read = reading(output, start);
    const VideoFrameIndex *index = output.frames.index.get();
    std::optional<double> keyframe = index ? index->keyframeAtOrBefore(begin - VideoFrameIndex::allowance * 2)
                                           : std::nullopt;
    for (int tried = 0; keyframe && *keyframe > 0 && tried < keyframesTried; ++tried) {
        const qsizetype packets = index->count(*keyframe, start) + checkedPictures + heldBack;
        auto decoding = decodesWithErrors(output.sourcePath, *keyframe, packets, token);
        if (!co_await std::move(decoding)) {
            read.decodeFrom = *keyframe;
            read.decodeFromSeekable = true;
            co_return read;
        }
        keyframe = index->keyframeAtOrBefore(*keyframe - VideoFrameIndex::allowance * 2);
    }
    const qsizetype packets = (index ? index->count(index->timeOf(0), start) : 0) + checkedPictures + heldBack;
    auto decoding = decodesWithErrors(output.sourcePath, std::nullopt, packets, token);
    if (co_await std::move(decoding))
        co_return std::nullopt;
    read.decodeFrom = 0;
    read.decodeFromSeekable = false;
    co_return read;
}

QCoro::AsyncGenerator<ExportEvent> ExportOutputRunner::convertSubtitles(const ExportOutputCommand &command,
                                                                        ExportProgressFrame frame,
                                                                        std::optional<QTemporaryDir> &converted,
                                                                        QStringList &convertedSubtitles,
                                                                        CancellationToken token) const
{
    convertedSubtitles.clear();
    for (qsizetype n = 0; n < command.conversionCount(); ++n) {
        if (!converted) {
            converted.emplace();
            if (!converted->isValid())
                throw KadrelError::fileIOFailed(converted->errorString());
        }
        const QString path = convertedSubtitlesPath(*converted, n);
        std::optional<KadrelError> failure;
        QCORO_FOREACH(ExportEvent &event, runFFmpeg(command.conversionArguments(n, path), frame, {}, {}, token, failure)) {
            Q_UNUSED(event);
        }
        if (token.isCancelled()) {
            if (failure)
                throw CancellationError();
            co_return;
        }
        if (failure)
            throw *failure;
        convertedSubtitles.append(path);
    }
}

QCoro::AsyncGenerator<ExportEvent> ExportOutputRunner::writeOutput(const ExportOutputCommand &command,
                                                                   ExportProgressFrame frame,
                                                                   OutputTemporary &temporary,
                                                                   const QStringList &convertedSubtitles,
                                                                   const QString &outputPath, CancellationToken token,
                                                                   std::optional<KadrelError> &failure,
                                                                   std::optional<WrittenOutput> &written) const
{
    // What an earlier run wrote there is gone once ffmpeg writes the file anew.
    written.reset();
    QCORO_FOREACH(ExportEvent &event,
                  runFFmpeg(FFmpegIntoTemporary::arguments(temporary, command.arguments(temporary.path(), convertedSubtitles)),
                            frame, command.outputArgs(), command.extraArgs(), token, failure)) {
        co_yield event;
    }
    if (failure || token.isCancelled())
        co_return;
    // What ffmpeg wrote is opened once, for all that is looked at and mended
    // of it until it takes its name.
    written = WrittenOutput::open(temporary.path());
    // An index that outgrew the room kept for it was written over the first
    // samples (ffmpeg says so and exits as if done): the file is written
    // again, the samples moved behind the index once written.
    if (command.indexRoom() && !written->indexLeadsSamples()) {
        written.reset();
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("索引超出预留的 %1 字节，改由 ffmpeg 写完后移到文件开头: %2")
                                                      .arg(*command.indexRoom())
                                                      .arg(QFileInfo(outputPath).fileName());
        QCORO_FOREACH(ExportEvent &event,
                      runFFmpeg(FFmpegIntoTemporary::arguments(
                                    temporary, command.faststartArguments(temporary.path(), convertedSubtitles)),
                                frame, command.faststartOutputArgs(), command.extraArgs(), token, failure)) {
            co_yield event;
        }
        if (failure || token.isCancelled())
            co_return;
        written = WrittenOutput::open(temporary.path());
    }
    // A copy ends at its cut by the edit list; so do the subtitles an encode
    // keeps, whose last cue would run on past the picture.
    if (command.endsByEditList())
        cutToSegment(*written, command.lead(), command.length());
    if (command.copiesVideo())
        decodeFromCleanStart(*written);
}

QCoro::AsyncGenerator<ExportEvent>
ExportOutputRunner::beginCleanly(const VideoOutput &output, ExportOutputCommand &command,
                                 const QSet<HardwareEngine> &engines, std::optional<QTemporaryDir> &converted,
                                 QStringList &convertedSubtitles, OutputTemporary &temporary,
                                 LocalJobRegistry::Job &writing, CancellationToken token,
                                 std::optional<KadrelError> &failure, std::optional<WrittenOutput> &written) const
{
    const std::optional<qsizetype> packets = !failure && !token.isCancelled() && written && beginsByEditList(command)
        ? checkedPackets(*written)
        : std::nullopt;
    if (!packets)
        co_return;
    auto checking = decodesWithErrors(temporary.path(), std::nullopt, *packets, token);
    // Read from the file's start, it decodes as the source does.
    if (!co_await std::move(checking) || !command.seeksInput() || token.isCancelled())
        co_return;
    const CommandTimes times = commandTimes(output);
    auto finding =
        cleanStartBefore(output, copyBegin(command, output.frames.index.get(), times.start), times.start, token);
    const std::optional<ExportOutputCommand::Reading> earlier = co_await std::move(finding);
    if (!earlier || token.isCancelled())
        co_return;
    logRestart(output.outputPath, earlier->decodeFromSeekable ? earlier->decodeFrom.value_or(0) : 0);
    command = ExportOutputCommand::plan(output.sourcePath, times.start, times.end, output.settings, output.videoInfo,
                                        output.sourceAudioCodec, engines, *earlier);
    QCORO_FOREACH(ExportEvent &event,
                  convertSubtitles(command, progressFrame(output, command), converted, convertedSubtitles, token)) {
        Q_UNUSED(event);
    }
    // Into the same temporary: emptied of what the first run left.
    QCORO_FOREACH(ExportEvent &event, writeOutput(command, progressFrame(output, command), temporary,
                                                  convertedSubtitles, output.outputPath, token, failure, written)) {
        co_yield event;
    }
    if (failure || token.isCancelled() || !written)
        co_return;
    // The keyframes between are no start a player may take either.
    QString error;
    if (!MovEditListTrim::decodeOutputFromFirstSample(*written, &error, MovEditListTrim::Keyframes::throughFirstShown))
        logNoFirstSampleStart(temporary.path(), error);
    const std::optional<qsizetype> rewritten = checkedPackets(*written);
    if (!rewritten)
        co_return;
    auto again = decodesWithErrors(temporary.path(), std::nullopt, *rewritten, token);
    // From the file's start the copy decodes as the source does.
    if (co_await std::move(again) && command.seeksInput() && !token.isCancelled())
        rejectBrokenBegin(writing, output.outputPath);
}

QCoro::AsyncGenerator<ExportEvent> ExportOutputRunner::runVideoOutput(VideoOutput output, CancellationToken token) const
{
    refusePastClockJump(output.frames.index.get(), output.videoInfo.frameRate, output.start, output.outputPath);
    const QSet<HardwareEngine> &engines = output.engines;
    const CommandTimes times = commandTimes(output);
    ExportOutputCommand command =
        ExportOutputCommand::plan(output.sourcePath, times.start, times.end, output.settings, output.videoInfo,
                                  output.sourceAudioCodec, engines, reading(output, times.start));
    // Without arguments ffmpeg would pick encoders of its own: never run that.
    if (!command.isRunnable())
        throw KadrelError::exportSettingsUnavailable();
    // A copy whose picture the container cannot hold (the export check says
    // so first): ffmpeg would refuse it after its first steps, saying less.
    if (const std::optional<SourceStream> &stream = command.unwritableStream())
        throw KadrelError::unsupportedCodec(ExportTrackTexts::trackName(*stream, output.videoInfo.streams));
    // Subtitles to convert are converted first, into a folder of their own
    // that goes when the output is done.
    std::optional<QTemporaryDir> converted;
    QStringList convertedSubtitles;
    QCORO_FOREACH(ExportEvent &event,
                  convertSubtitles(command, progressFrame(output, command), converted, convertedSubtitles, token)) {
        Q_UNUSED(event);
    }
    if (token.isCancelled())
        co_return;

    // Written under a temporary name until it is whole: quitting meanwhile removes it.
    OutputTemporary temporary(output.outputPath);
    if (temporary.error() != 0)
        throw refusedOutput(output.outputPath, temporary.error());
    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{temporary.path()});
    std::optional<KadrelError> failure;
    std::optional<WrittenOutput> written;
    QCORO_FOREACH(ExportEvent &event, writeOutput(command, progressFrame(output, command), temporary,
                                                  convertedSubtitles, output.outputPath, token, failure, written)) {
        co_yield event;
    }
    QCORO_FOREACH(ExportEvent &event, beginCleanly(output, command, engines, converted, convertedSubtitles, temporary,
                                                   writing, token, failure, written)) {
        co_yield event;
    }
    if (!failure || token.isCancelled()) {
        auto finishing = finishChecked(writing, temporary, failure, output.outputPath, expected(command, output), token,
                                       std::nullopt, std::move(written));
        co_await std::move(finishing);
        co_return;
    }

    // A frozen hardware list that failed gets one run with the frozen
    // software list, when the settings allow it; a full disk fails any
    // encoder alike: no second run for it.
    if (!command.hasFallback() || failure->errorCase() == KadrelError::Case::fileIOFailed)
        throw failedOutput(writing, *failure, output.outputPath);
    failure.reset();
    written.reset();
    // Into the same temporary: emptied of what the failed run left.
    QCORO_FOREACH(ExportEvent &event,
                  runFFmpeg(FFmpegIntoTemporary::arguments(
                                temporary, command.fallbackArguments(temporary.path(), convertedSubtitles)),
                            progressFrame(output, command), command.fallbackOutputArgs(), {}, token, failure)) {
        co_yield event;
    }
    // The software run encodes the picture as the first run would have (no
    // copy to begin cleanly, no room kept for its index), and the subtitles
    // it keeps end with it all the same.
    if (!failure && !token.isCancelled()) {
        written = WrittenOutput::open(temporary.path());
        if (command.endsByEditList())
            cutToSegment(*written, command.lead(), command.length());
    }
    auto finishing = finishChecked(writing, temporary, failure, output.outputPath, expected(command, output), token,
                                   std::nullopt, std::move(written));
    co_await std::move(finishing);
}

QCoro::AsyncGenerator<ExportEvent> ExportOutputRunner::runAudioExtraction(AudioOutput output, QString &writtenPath,
                                                                          CancellationToken token) const
{
    const QString source = absolutePath(output.sourcePath);
    const QString directory = absolutePath(output.outputDirectory);
    LocalJobRegistry::Job madeFolders = LocalJobRegistry::shared().begin();
    ExportOutputFolders::create(directory, madeFolders);

    if (!output.creationTime || !output.sourceAudioCodec) {
        output.sourcePath = source;
        auto probing = probedAudioOutput(output, token);
        output = co_await std::move(probing);
    }
    const QString codec = *output.sourceAudioCodec;
    if (codec.isEmpty())
        throw KadrelError::noAudioTrack();
    const QString path = audioOutputPath(output);
    if (!output.overwrite && QFileInfo::exists(path))
        throw KadrelError::fileAlreadyExists(path);
    refusePastClockJump(output.frameIndex.get(), output.videoInfo ? output.videoInfo->frameRate : 0,
                        output.startTime, path);
    const SoundRange range = soundRange(output);

    OutputTemporary temporary(path);
    if (temporary.error() != 0)
        throw refusedOutput(path, temporary.error());
    const QStringList arguments = FFmpegIntoTemporary::arguments(
        temporary,
        AudioExtractCommand::arguments(source, output.startTime, range.end, temporary.path(), range.readableBytes));
    qCInfo(AppLog::exportLog).noquote()
        << QStringLiteral("音频提取: %1, 编码 %2").arg(QFileInfo(path).completeBaseName(), codec);
    const ExportProgressFrame frame{*ExportParamsBuilder::buildPresetExportParams(ExportType::audio, nullptr),
                                    ExportFormat::mp4,
                                    ExportProgressBuilder::lengthMicroseconds(range.end - output.startTime),
                                    output.segmentIndex,
                                    output.outputIndex,
                                    output.totalSegments,
                                    output.runStart};
    const QStringList params = AudioExtractCommand::progressParams();

    LocalJobRegistry::Job writing = LocalJobRegistry::shared().begin(QStringList{temporary.path()});
    std::optional<KadrelError> failure;
    QCORO_FOREACH(ExportEvent &event, runFFmpeg(arguments, frame, params, {}, token, failure)) {
        co_yield event;
    }
    // The source's range as the command read it, should the copy's sound
    // decode with errors.
    const SourceSound read{source, ExportOutputCommand::input(source, range.readableBytes), output.startTime,
                           range.end > output.startTime ? range.end : output.startTime + range.expected.soundLength};
    auto finishing = finishChecked(writing, temporary, failure, path, range.expected, token, read);
    co_await std::move(finishing);
    writtenPath = path;
}

QCoro::Task<ExportOutputRunner::AudioOutput> ExportOutputRunner::probedAudioOutput(AudioOutput output,
                                                                                   CancellationToken token) const
{
    // One probe answers them all and tells where the frames are, for a clock
    // that jumps back; a file it cannot read is asked only what an extract
    // needs (its time and its codec).
    std::optional<VideoService::SourceFacts> facts;
    try {
        auto probing = m_videoService.sourceFacts(output.sourcePath, token);
        facts = co_await std::move(probing);
    } catch (const KadrelError &) {
    }
    if (facts) {
        output.creationTime = output.creationTime.value_or(facts->creationTime);
        output.sourceAudioCodec = output.sourceAudioCodec.value_or(facts->audioCodec);
        if (!output.videoInfo) {
            output.videoInfo = facts->info;
            auto framing = m_videoService.frames().frames(output.sourcePath, facts->info, token);
            output.frameIndex = (co_await std::move(framing)).index;
        }
        co_return output;
    }
    if (!output.creationTime) {
        auto probing = m_videoService.videoCreationTime(output.sourcePath, token);
        output.creationTime = co_await std::move(probing);
    }
    if (!output.sourceAudioCodec) {
        auto probing = m_videoService.audioCodec(output.sourcePath, token);
        output.sourceAudioCodec = co_await std::move(probing);
    }
    co_return output;
}
