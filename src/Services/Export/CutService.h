#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Export/ExportEvent.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/OutputReplacement.h"
#include "Models/Export/ResolvedVideoCodec.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/Segment/CutSegment.h"
#include "Models/Segment/SegmentProperties.h"
#include "Models/Video/VideoInfo.h"
#include "Services/Export/ExportOutputRunner.h"
#include "Services/Export/ExportSettingsResolver.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <QDateTime>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <functional>
#include <optional>

class FFmpegRunner;
class HardwareEncoderService;
class MetadataService;
class VideoService;

// The export runner: the one component that starts ffmpeg to write exported
// files — whole runs of segments, single segments, audio extracts and proxies.
//
// Every export is a stream of ExportEvent: `prepared` (video exports: the
// settings resolved for every segment, before anything is written), `progress`
// for every progress line of every output, and `completed` with the files
// written, last. The stream ends after `completed`, or throws the error that
// stopped the export. A cancelled export ends without `completed` and without an
// error (the proxy, which a batch tells apart, throws CancellationError).
// Cancelling the token, or dropping the stream before its end, stops the ffmpeg
// of the output being written: SIGTERM, then SIGKILL 2 s later.
//
// The streams are lazy (work starts when iteration begins) and run on the
// thread that iterates them, normally the interface thread. The service holds
// no lock and no state of its own: calls interleave at their suspension points,
// so a hardware question or a second export never waits behind a running one.
// The service and its components must outlive every stream it returned.
class CutService
{
public:
    // Whether the named ffmpeg hardware encoder ("h264_vaapi") works here.
    // Never fails.
    using HardwareProbe = ExportSettingsResolver::HardwareProbe;

    // One segment of a whole run with its stored properties, in timeline order.
    struct Segment {
        CutSegment segment;
        SegmentProperties properties;
    };

    CutService(const FFmpegRunner &ffmpegRunner, VideoService &videoService, MetadataService &metadataService,
               HardwareEncoderService &hardwareEncoderService);
    // With another hardware answer than the probing service (tests).
    CutService(const FFmpegRunner &ffmpegRunner, VideoService &videoService, MetadataService &metadataService,
               HardwareProbe hardwareProbe);

    // Every segment that is not discarded, each into its directory of
    // `destinationDirectories` (segment id → folder), one after the other, named
    // "<prefix>_<HHMMSS>-<n>[-<name>].<ext>"; then the source's "-exif.json" and
    // "-format.json" in its data folder. The source is probed once and every
    // segment resolved before the first file is written. Outputs that already
    // exist and that `replace` does not allow end the stream with
    // fileAlreadyExists, naming every existing output (paths()), after
    // `prepared` and before anything is written, so the export workflow can
    // ask and run again allowing exactly those it named. Errors: the
    // probe's; exportFailed for a list without exportable segments or a segment
    // without a directory; the resolution's (exportSettingsUnavailable,
    // hardwareEncoderUnavailable); fileAlreadyExists; ffmpeg's. An output
    // whose folder cannot be made, has gone or cannot be written to is not
    // written and is listed in the result's `failedOutputs` (fileIOFailed
    // texts, "<folder>: …"), and so is one that ffmpeg wrote but that does
    // not hold what was asked of it or that lies after the jump of a clock
    // that jumps back (exportFailed, saying why); the run goes on with the
    // next segment and fails with that error only when no output at all was
    // written. Each output's
    // end, written or not, is announced by `outputEnded` before the next one
    // starts, so a run stopped by another error (a full disk) has told which
    // of its files were finished; those stay on disk.
    QCoro::AsyncGenerator<ExportEvent> cutVideo(QString filePath, QList<Segment> segments, QString segmentPrefix,
                                                QMap<qint64, QString> destinationDirectories,
                                                OutputReplacement replace,
                                                CancellationToken token = CancellationToken::none());

    // One segment into `outputDirectory` as "<prefix>_<HHMMSS>[-<name>].<ext>",
    // or, for audio-type settings, its audio stream. Without `overwrite` an
    // existing file ends the stream with fileAlreadyExists(<path>) after
    // `prepared` and nothing is written.
    QCoro::AsyncGenerator<ExportEvent> cutSingleSegment(QString filePath, double start, double end,
                                                        SegmentExportSettings exportSettings,
                                                        std::optional<QString> segmentName,
                                                        std::optional<QString> segmentDisplayName,
                                                        QString segmentPrefix, QString outputDirectory,
                                                        bool overwrite, qint64 segmentId,
                                                        CancellationToken token = CancellationToken::none());

    // The audio of a range (or of the whole file when `endTime` is not above
    // `startTime`) copied unchanged into "<prefix>_<HHMMSS>[-<name>].<ext>", the
    // extension fitting the source's audio codec; of a source whose clock
    // jumps back, only what comes before the jump. Errors: fileIOFailed,
    // noAudioTrack, fileAlreadyExists (without `overwrite`), exportFailed
    // (the copy's sound is not its range's, or the range lies after the
    // jump, the reason in its text), ffmpeg's.
    QCoro::AsyncGenerator<ExportEvent> extractAudio(QString filePath, double startTime, double endTime,
                                                    std::optional<QString> audioName, QString segmentPrefix,
                                                    QString outputDirectory, bool overwrite,
                                                    CancellationToken token = CancellationToken::none());

    // The 720p playback proxy, VideoService::proxyVideoPath, written under a
    // temporary name (OutputTemporary) and moved into place only when ffmpeg
    // has finished: a failed or cancelled run never replaces an older proxy.
    // No `prepared`.
    QCoro::AsyncGenerator<ExportEvent> generateProxyVideo(QString filePath,
                                                          CancellationToken token = CancellationToken::none());

    // Extension (no dot, lower case) of the file's extracted audio; "audio" when
    // it has no audio stream.
    QCoro::Task<QString> audioFileExtension(QString filePath);
    // Codec name of the file's first audio stream; empty when there is none.
    QCoro::Task<QString> audioCodec(QString filePath);
    // False only when the settings ask for a hardware encoder that cannot be
    // used here (the preflight asks this per segment).
    QCoro::Task<bool> isHardwareAvailable(SegmentExportSettings settings, std::optional<VideoInfo> videoInfo);

    // The settings a segment is exported with: hardware use resolved by probing
    // (downgraded to software when allowed), and, unless master, audio or proxy,
    // fresh complete snapshots of the settings as stored. Throws
    // exportSettingsUnavailable for settings that cannot run (legacy, missing or
    // unusable snapshots, a changed source) and hardwareEncoderUnavailable
    // ([segmentName]) when hardware is required but unusable.
    QCoro::Task<SegmentExportSettings> resolveForExport(SegmentExportSettings settings,
                                                        std::optional<VideoInfo> videoInfo, QString sourceAudioCodec,
                                                        QString segmentName);

    // The custom name when present and not empty; else "<prefix or the default
    // segment prefix>-<id + 1, three digits at least>" ("cam-005").
    static QString segmentDisplayName(const std::optional<QString> &customName, qint64 segmentId,
                                      const QString &prefix);

private:
    VideoService &m_videoService;
    MetadataService &m_metadataService;
    ExportSettingsResolver m_resolver;
    ExportOutputRunner m_outputs;
};
