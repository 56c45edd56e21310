#pragma once

#include "Models/Export/ExportCommandPlan.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/HardwareEngine.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/Video/VideoInfo.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The whole ffmpeg command of one video output of a segment, worked out in
// one place before anything runs: the argument list the settings run with
// (built from their fields, or the snapshot path frozen for the engines this
// machine has) with the source's streams it keeps (ExportCommandPlanner), the
// head that seeks into the source and limits the length, how long before the
// segment a stream copy begins, the subtitle conversions that run first, and
// the frozen software list a frozen hardware one falls back to.
// ExportOutputRunner only runs it, cuts a copy's ends and keeps the file; the
// file it writes to is the caller's (`outputPath`). Pure.
class ExportOutputCommand
{
public:
    // The command for the part [start, end) of the source (timeline seconds)
    // with the settings as resolved for the export, and the hardware engines
    // found usable for their codec.
    static ExportOutputCommand plan(const QString &sourcePath, double start, double end,
                                    const SegmentExportSettings &settings, const VideoInfo &videoInfo,
                                    const QString &sourceAudioCodec, const QSet<HardwareEngine> &availableEngines);

    // False for settings that give no arguments: ffmpeg would pick encoders
    // of its own, which is never run.
    bool isRunnable() const { return !m_outputArgs.isEmpty(); }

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

    // What the progress records show of each run: the arguments between the
    // head and the output path, and the user's extra ones apart.
    const QStringList &outputArgs() const { return m_outputArgs; }
    const QStringList &fallbackOutputArgs() const { return m_fallbackArgs; }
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
    // The segment's length.
    double length() const { return m_end - m_start; }

    // "-y", "-ss" <start>, "-noautorotate", "-i" <source>, `extraInputs`, "-t"
    // <end − start>, "-nostats", "-progress", "pipe:2". The seek stands before
    // the input, so ffmpeg seeks in the input; the length stands after the
    // inputs and limits the output.
    static QStringList head(const QString &sourcePath, double start, double end, const QStringList &extraInputs = {});
    // Six decimals ("%f": 75.5 gives "75.500000"); a value that is not finite gives 0.
    static QString formatSeconds(double seconds);

private:
    QStringList headFor(const QStringList &convertedSubtitles) const;

    QString m_sourcePath;
    double m_start = 0;
    double m_end = 0;
    double m_lead = 0;
    bool m_copiesVideo = false;
    ExportFormat m_container = ExportFormat::mp4;
    ExportCommandPlan m_plan;
    QStringList m_outputArgs;
    QStringList m_fallbackArgs;
};
