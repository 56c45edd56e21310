#pragma once

#include "Models/Export/ExportCommandPlan.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/ResolvedPathSnapshot.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/Video/VideoInfo.h"
#include "Planning/ExportStreamSelection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class VideoFrameIndex;

// The whole ffmpeg command of one video output of a segment, worked out in
// one place before anything runs: the argument list the settings run with
// (built from their fields by ExportParamsBuilder, or the snapshot path
// frozen for the engines this machine has) with the source's streams it
// keeps (ExportStreamSelection), the head that seeks into the source and
// limits the length, how long before the segment a stream copy begins, the
// subtitle conversions that run first, and the frozen software list a frozen
// hardware one falls back to. ExportOutputRunner only runs it, cuts a copy's
// ends and keeps the file; the file it writes to is the caller's
// (`outputPath`). The same argument groups serve the export check
// (ExportPreflightChecks) and the readable preview of the export parameter
// sheet. Pure; the preview's texts come from the thread-safe runtime text
// snapshot, so it can be built off the UI thread.
class ExportOutputCommand
{
public:
    // How the source is read for one output, where the file asks more than a
    // seek to the start.
    struct Reading {
        // Where decoding must begin for the first frame to be whole, when the
        // keyframe a seek to the start lands on is no clean start (a recovery
        // point, a picture that leans on others): a copy then begins there
        // and hides what comes before the start by its edit list, an encode
        // decodes from there and drops what comes before.
        std::optional<double> decodeFrom;
        // Whether a seek can land at or before it; when not (the index lists
        // no keyframe before it), the source is read from its start.
        bool decodeFromSeekable = true;
        // Only the first bytes of the source are read: its clock jumps back
        // after them, and what follows repeats times already on the timeline.
        std::optional<qint64> readableBytes;
        // Where the last keyframe before the start is shown, when known: a
        // copy of a source without an index begins just before it rather
        // than far before the start.
        std::optional<double> keyframeBefore;
        // Where the pictures of the source's primary video stream are shown,
        // when known: they tell how many samples a copy takes in, and so how
        // large its index can grow.
        std::shared_ptr<const VideoFrameIndex> frames;
        // Some of the source's pictures may carry no time of their own (an
        // MPEG program stream, an AVI): ffmpeg works their times out from
        // the pictures after them, as the frame index has them.
        bool fillsMissingTimes = false;
        // The source's last packets were cut off in the writing: ffmpeg
        // reads one in part, which nothing decodes, and drops it.
        bool dropsCorruptPackets = false;
    };

    // The source's streams an output is planned to hold, by kind.
    struct PlannedStreams {
        int video = 0;
        int audio = 0;
        int subtitle = 0;
        // Which streams go is left to ffmpeg (a source probed without its streams).
        bool leftToFfmpeg = false;
    };

    // The command for the part [start, end) of the source (timeline seconds)
    // with the settings as resolved for the export, and the hardware engines
    // found usable for their codec.
    static ExportOutputCommand plan(const QString &sourcePath, double start, double end,
                                    const SegmentExportSettings &settings, const VideoInfo &videoInfo,
                                    const QString &sourceAudioCodec, const QSet<HardwareEngine> &availableEngines,
                                    const Reading &reading);
    // The same for a source read as it is: sought to the start, whole.
    static ExportOutputCommand plan(const QString &sourcePath, double start, double end,
                                    const SegmentExportSettings &settings, const VideoInfo &videoInfo,
                                    const QString &sourceAudioCodec, const QSet<HardwareEngine> &availableEngines);

    // False for settings that give no arguments: ffmpeg would pick encoders
    // of its own, which is never run.
    bool isRunnable() const { return !m_outputArgs.isEmpty(); }
    // The source's picture a copy keeps that the container cannot hold
    // (ExportStreamSelection::Selection::unwritable): ffmpeg would refuse
    // the file, so the output is not run.
    const std::optional<SourceStream> &unwritableStream() const { return m_unwritable; }

    // The subtitle streams converted ahead of the output (ExportStreamSelection):
    // the n-th writes to the path handed to conversionArguments(n, …), which
    // the output's arguments then take in the same order.
    qsizetype conversionCount() const { return m_plan.extractions.size(); }
    QStringList conversionArguments(qsizetype n, const QString &path) const;

    // The output's command, writing to `outputPath`; `convertedSubtitles`:
    // where each conversion wrote.
    QStringList arguments(const QString &outputPath, const QStringList &convertedSubtitles = {}) const;
    // The same with the frozen software list, for a frozen hardware list that
    // failed; only when hasFallback().
    QStringList fallbackArguments(const QString &outputPath, const QStringList &convertedSubtitles = {}) const;
    // A frozen hardware list whose settings allow falling back to software.
    bool hasFallback() const { return !m_fallbackArgs.isEmpty(); }

    // The room (bytes) kept before the samples for the index of an MP4/MOV
    // that is to start with its index ("faststart"): a stream copy whose
    // samples can all be counted has ffmpeg write the index there
    // ("-moov_size") instead of moving every sample behind it once they are
    // written, which costs a second write of the whole file. None when
    // ffmpeg moves the samples.
    std::optional<qint64> indexRoom() const { return m_indexRoom; }
    // The output's command with ffmpeg moving the samples behind the index,
    // for a file whose index did not fit its room; only when indexRoom().
    QStringList faststartArguments(const QString &outputPath, const QStringList &convertedSubtitles = {}) const;

    // What the progress records show of each run: the arguments between the
    // head and the output path, and the user's extra ones apart.
    const QStringList &outputArgs() const { return m_outputArgs; }
    const QStringList &fallbackOutputArgs() const { return m_fallbackArgs; }
    const QStringList &faststartOutputArgs() const { return m_faststartArgs; }
    const QStringList &extraArgs() const { return m_plan.extraArgs; }

    // The container written (for the progress records).
    ExportFormat container() const { return m_container; }
    // The video stream goes as it is (the `master` settings, and any whose
    // last video codec is "copy"): its ends are cut by the file's edit list.
    bool copiesVideo() const { return m_copiesVideo; }
    // Whether the file's ends are then cut to the segment by its edit list
    // (MovEditListTrim): a copy's picture ends where ffmpeg stops decoding,
    // and copied subtitles run on to their last cue's end.
    bool endsByEditList() const { return m_copiesVideo || m_plan.keepsSubtitles; }
    // How long before the segment the command begins: a copy of a source
    // without an index (MPEG-TS) takes in the keyframe before the start.
    double lead() const { return m_lead; }
    // Whether the source is sought to at all: one whose first frames need
    // decoding from its first sample is read from its start.
    bool seeksInput() const { return m_seeksInput; }

    // The segment's length.
    double length() const { return m_end - m_start; }
    // What the output is planned to hold.
    const PlannedStreams &plannedStreams() const { return m_planned; }

    // The argument groups a real run of these settings gives, with the
    // source's streams it keeps (none for a source not probed); a given
    // snapshot path is run as it is. Settings that cannot be executed give
    // the empty plan.
    static ExportCommandPlan argumentGroups(const SegmentExportSettings &settings, const VideoInfo *videoInfo,
                                            const QString &sourceAudioCodec,
                                            const std::optional<ResolvedPathSnapshot> &snapshotPath = std::nullopt);
    // What a real run of these settings keeps of the source's streams,
    // converts and leaves out (none for settings that cannot be executed).
    static ExportStreamSelection::Selection streamSelection(const SegmentExportSettings &settings,
                                                            const VideoInfo &videoInfo,
                                                            const QString &sourceAudioCodec);
    // Whether the plan copies the video stream as it is: the last video codec
    // it names ("-c", "-codec", "-c:v", "-codec:v", "-vcodec", as ffmpeg takes
    // the last) is "copy", and it does not leave the video out ("-vn").
    static bool planCopiesVideo(const ExportCommandPlan &plan);
    // The command as the export parameter sheet previews it (audio codec
    // unknown, no snapshot path, the streams as for a real run): the head
    // line with placeholders (ending in " \"), one line per non-empty
    // argument group and the quoted output placeholder; or the "unavailable"
    // text.
    static QString previewText(const SegmentExportSettings &settings, ExportFormat format, const VideoInfo *videoInfo);

    // "-y", "-ss" <start>, "-noautorotate", "-i" <source>, `extraInputs`, "-t"
    // <end − start>, "-nostats", "-progress", "pipe:2". The seek stands before
    // the input, so ffmpeg seeks in the input; the length stands after the
    // inputs and limits the output.
    static QStringList head(const QString &sourcePath, double start, double end, const QStringList &extraInputs = {});
    // The source as ffmpeg's input: its path, or only its first bytes.
    static QString input(const QString &sourcePath, std::optional<qint64> readableBytes);
    // Six decimals ("%f": 75.5 gives "75.500000"); a value that is not finite gives 0.
    static QString formatSeconds(double seconds);

private:
    QStringList headFor(const QStringList &convertedSubtitles) const;

    QString m_sourcePath; // as ffmpeg reads it (input())
    double m_start = 0;
    double m_end = 0;
    double m_lead = 0;
    // How far past where it seeks an encode begins its output.
    double m_skip = 0;
    // Whether the input is sought to at all: a source whose index lists no
    // keyframe before the picture decoding must start at is read from its start.
    bool m_seeksInput = true;
    bool m_fillsMissingTimes = false;
    bool m_dropsCorruptPackets = false;
    PlannedStreams m_planned;
    bool m_copiesVideo = false;
    ExportFormat m_container = ExportFormat::mp4;
    ExportCommandPlan m_plan;
    std::optional<SourceStream> m_unwritable;
    QStringList m_outputArgs;
    QStringList m_fallbackArgs;
    std::optional<qint64> m_indexRoom;
    QStringList m_faststartArgs;
};
