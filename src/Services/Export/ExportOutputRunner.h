#pragma once

#include "Foundation/CancellationToken.h"
#include "Foundation/LocalJobRegistry.h"
#include "Models/Export/ExportEvent.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/KadrelError.h"
#include "Models/Video/VideoInfo.h"
#include "Planning/ExportOutputCommand.h"
#include "Services/Export/ExportOutputCheck.h"
#include "Services/Export/ExportProgressBuilder.h"
#include "Services/Export/ExportProgressFrame.h"
#include "Services/Export/WrittenOutput.h"
#include "Services/ToolProcess.h"
#include "Services/Video/VideoFrameService.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <optional>

class FFmpegRunner;
class OutputTemporary;
class QTemporaryDir;
class VideoService;

// Writes one output of an export with ffmpeg — a segment's video, by the
// command ExportOutputCommand works out, or the audio of a range — and names
// it. ffmpeg writes under a hidden temporary name beside the output
// (OutputTemporary), which becomes the output's name only once the file is
// whole: an output that fails, is cancelled or is killed halfway leaves no
// file under its final name. Used by CutService, which runs these one after
// the other; the runner and its components must outlive every stream.
class ExportOutputRunner
{
public:
    using Clock = ExportProgressBuilder::Clock;

    // An output that ffmpeg finished which does not hold what was asked of
    // it (ExportOutputCheck): it was not kept, and the message says why.
    struct InexactOutput : KadrelError {
        explicit InexactOutput(const KadrelError &error) : KadrelError(error) {}
    };

    // Where and how one video output is written, for the progress records too.
    struct VideoOutput {
        QString sourcePath;
        double start = 0;
        double end = 0;
        SegmentExportSettings settings; // as resolved (ExportSettingsResolver::resolve)
        // The engines of the settings that work here, as the resolution found them.
        QSet<HardwareEngine> engines;
        QString outputPath;
        VideoInfo videoInfo;
        // Where the source's frames are shown and where its decoding can start.
        VideoFrameService::Frames frames;
        QString sourceAudioCodec;
        int totalSegments = 1;
        int segmentIndex = 0;
        int outputIndex = 1;
        Clock::time_point runStart;
    };

    // Where one audio output goes, and its place in its run.
    struct AudioOutput {
        QString sourcePath;
        double startTime = 0;
        double endTime = 0;
        std::optional<QString> audioName;
        QString segmentPrefix;
        QString outputDirectory;
        bool overwrite = false;
        // The number its name carries in a run of several outputs.
        std::optional<qint64> outputNumber;
        // The source's creation time and first audio codec, its media facts
        // and frames, when the caller has probed them already; otherwise they
        // are probed for this output.
        std::optional<QDateTime> creationTime;
        std::optional<QString> sourceAudioCodec;
        std::optional<VideoInfo> videoInfo;
        std::shared_ptr<const VideoFrameIndex> frameIndex;
        int totalSegments = 1;
        int segmentIndex = 0;
        int outputIndex = 1;
        Clock::time_point runStart;
    };

    ExportOutputRunner(const FFmpegRunner &ffmpegRunner, VideoService &videoService);

    // Child processes get absolute paths, so a file named like an option is
    // read as a file.
    static QString absolutePath(const QString &path);
    // The prefix of the output names: the segment prefix, or else the
    // source's file name without its last extension.
    static QString namePrefix(const QString &segmentPrefix, const QString &sourcePath);
    // Where an audio output goes (ExportOutputName), under the extension of
    // its codec; its creation time and codec must be known.
    static QString audioOutputPath(const AudioOutput &output);

    // Progress events of one video output; a copied video stream ends at the
    // segment's end by the file's edit list (MovEditListTrim), and so do kept
    // subtitles. The segment's ends go to ffmpeg as the frames they stand for
    // (VideoFrameIndex::snapped), its source read as far as its clock
    // runs on and decoded from where its first picture is whole; what
    // ffmpeg wrote is checked against what was planned before it takes its
    // name (InexactOutput). Throws the error of a failed output
    // (after the one software retry of a frozen hardware path) and
    // CancellationError when the run failed while being cancelled. Returns
    // normally when cancelled otherwise.
    QCoro::AsyncGenerator<ExportEvent> runVideoOutput(VideoOutput output, CancellationToken token) const;
    // Progress events of one audio output; its path is put into `writtenPath`.
    // Of a source whose clock jumps back only what comes before the jump is
    // copied, and a range that lies after it is refused (InexactOutput); the
    // file is decoded and checked against its range before it takes its name
    // (InexactOutput).
    QCoro::AsyncGenerator<ExportEvent> runAudioExtraction(AudioOutput output, QString &writtenPath,
                                                          CancellationToken token) const;

    // Progress events of one ffmpeg run, `frame` placing them in the export;
    // ends early when `token` is cancelled. The error the run failed with is
    // put into `failure`, not thrown.
    QCoro::AsyncGenerator<ExportEvent> runFFmpeg(QStringList arguments, ExportProgressFrame frame, QStringList params,
                                                 QStringList configParams, CancellationToken token,
                                                 std::optional<KadrelError> &failure) const;

private:
    // Where an output judged by its sound is compared with its source: the
    // source's range as ffmpeg reads it.
    struct SourceSound {
        QString path;
        QString input;
        double start = 0;
        double end = 0;
    };

    // Ends the writing of an output after its last ffmpeg run, for video and
    // sound alike: a finished file passes the output check (its sound
    // decoded first when it is judged by it) before it takes its name, and
    // is otherwise removed and thrown as InexactOutput; a failure is thrown
    // as the output's, a cancelled one removed. A file read after its last
    // run (`written`) is checked as read, and let go before it is renamed.
    QCoro::Task<void> finishChecked(LocalJobRegistry::Job &writing, OutputTemporary &temporary,
                                    std::optional<KadrelError> failure, QString path,
                                    ExportOutputCheck::Expected expected, CancellationToken token,
                                    std::optional<SourceSound> source = std::nullopt,
                                    std::optional<WrittenOutput> written = std::nullopt) const;
    // What decodes of the first audio stream of `path`: none when it cannot
    // be decoded at all (the tool cannot run, a quit). Errors the source's
    // own range shows as well are the source's, not the output's.
    QCoro::Task<std::optional<ExportOutputCheck::DecodedSound>> decodedSound(QString path, SourceSound source,
                                                                             CancellationToken token) const;
    // `output` with what the caller had not probed.
    QCoro::Task<AudioOutput> probedAudioOutput(AudioOutput output, CancellationToken token) const;
    // A copy begins at a keyframe, which is only what the file calls one: one
    // that does not decode on its own (a picture that leans on others, an IDR
    // whose parameter sets came earlier in the stream) breaks the copy's
    // first pictures and every one after them. The first pictures of the
    // copy in `temporary` are decoded; where they break, it is written again
    // (`command` planned anew) from an earlier keyframe from which the source
    // decodes clean (the file's start if need be, its edit list hiding what
    // comes before the segment), and an output that still breaks where the
    // source does not is refused (InexactOutput). The error a run failed with
    // is put into `failure`; `written` is the file as read after the last
    // run (writeOutput), which a run again reads anew.
    QCoro::AsyncGenerator<ExportEvent> beginCleanly(const VideoOutput &output, ExportOutputCommand &command,
                                                    const QSet<HardwareEngine> &engines,
                                                    std::optional<QTemporaryDir> &converted,
                                                    QStringList &convertedSubtitles, OutputTemporary &temporary,
                                                    LocalJobRegistry::Job &writing, CancellationToken token,
                                                    std::optional<KadrelError> &failure,
                                                    std::optional<WrittenOutput> &written) const;
    // One ffprobe run of the decode checks; none when it cannot be run, does
    // not exit by itself or is stopped by a quit.
    QCoro::Task<std::optional<ToolProcess::Result>> runProbe(QStringList arguments, CancellationToken token) const;
    // The subtitles `command` converts ahead of its output, into `converted`
    // (made when first needed); where each went is put into
    // `convertedSubtitles`. Throws the error of a conversion that failed.
    QCoro::AsyncGenerator<ExportEvent> convertSubtitles(const ExportOutputCommand &command, ExportProgressFrame frame,
                                                        std::optional<QTemporaryDir> &converted,
                                                        QStringList &convertedSubtitles, CancellationToken token) const;
    // Runs `command` into `temporary`: the output, written again with its
    // samples behind the index when that outgrew its room, then a copy's
    // ends cut by its edit list. The error a run failed with is put into
    // `failure`. The file is opened once after the run that wrote it, for
    // the look at its layout and the mends of its index, and that read is
    // put into `written` for the checks that follow (none when the run
    // failed or was cancelled).
    QCoro::AsyncGenerator<ExportEvent> writeOutput(const ExportOutputCommand &command, ExportProgressFrame frame,
                                                   OutputTemporary &temporary,
                                                   const QStringList &convertedSubtitles, const QString &outputPath,
                                                   CancellationToken token, std::optional<KadrelError> &failure,
                                                   std::optional<WrittenOutput> &written) const;
    // Whether the decoder reports errors on the first `packets` packets of
    // the video of `path`, decoded from its first sample or from `from`
    // seconds (DecodeCheckCommand). A decode that cannot be run, or is
    // stopped by a quit, says no.
    QCoro::Task<bool> decodesWithErrors(QString path, std::optional<double> from, qsizetype packets,
                                        CancellationToken token) const;
    // How the source is read for a copy of the segment starting at `start`
    // whose begin at the keyframe `begin` decoded with errors: from the
    // latest keyframe before it from which the source decodes clean through
    // the segment's first pictures, or from the file's start; none when the
    // source decoded from its start breaks there too (the errors are its own).
    QCoro::Task<std::optional<ExportOutputCommand::Reading>> cleanStartBefore(VideoOutput output, double begin,
                                                                              double start,
                                                                              CancellationToken token) const;

    const FFmpegRunner &m_ffmpegRunner;
    VideoService &m_videoService;
};
