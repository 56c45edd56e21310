#pragma once

#include "Foundation/CancellationToken.h"
#include "Foundation/FileStamp.h"
#include "Models/Video/VideoInfo.h"
#include "Platform/ToolLocator.h"
#include "Services/SerialOperationQueue.h"
#include "Services/Video/VideoFrameService.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <optional>

// Answers questions about a video file by running ffprobe and reading its JSON:
// the full description (VideoInfo), the creation time and the first audio
// codec; also places a video's playback proxy file.
//
// Operations run one at a time, in call order. Every ffprobe run has a time
// limit and follows the caller's cancellation token, so a hung binary or file
// never holds up later probes. Paths always reach ffprobe as absolute paths, so a
// file named like an option ("-i.mp4") is read as a file.
class VideoService
{
public:
    struct Options {
        // Longest an ffprobe run may take before it is killed.
        std::chrono::milliseconds probeTimeout{30000};
    };

    // What an export needs to know of its source, from one ffprobe run.
    struct SourceFacts {
        VideoInfo info;
        // As audioCodec and videoCreationTime would answer.
        QString audioCodec;
        QDateTime creationTime;
        // ffprobe's output (FFprobeCall::fullReportArguments), from which the
        // metadata snapshot can be written without another run.
        QByteArray fullReport;
    };

    explicit VideoService(ToolLocator toolLocator);
    VideoService(ToolLocator toolLocator, Options options);

    // Throws KadrelError::ffprobeFailed (launch failure, non-zero exit, time-out),
    // KadrelError::ffprobeParseFailed (output not the expected JSON),
    // KadrelError::fileIOFailed (file attributes unreadable) or CancellationError.
    QCoro::Task<VideoInfo> videoInfo(QString path, CancellationToken token = CancellationToken::none());

    // The container's creation_time when it is an RFC 3339 time with fractional
    // seconds, else the file's modification time, else now. Throws only
    // CancellationError.
    QCoro::Task<QDateTime> videoCreationTime(QString path, CancellationToken token = CancellationToken::none());

    // Codec name of the first audio stream; empty when there is none or ffprobe
    // fails. Throws only CancellationError.
    QCoro::Task<QString> audioCodec(QString path, CancellationToken token = CancellationToken::none());

    // videoInfo, audioCodec and videoCreationTime at the cost of one ffprobe run
    // instead of three; the last file's are kept while it stays as it was (its
    // FileStamp), so that a run after another does not probe it again. Throws
    // like videoInfo.
    QCoro::Task<SourceFacts> sourceFacts(QString path, CancellationToken token = CancellationToken::none());

    // Where a video's frames are shown, read beside the probes (not behind them).
    VideoFrameService &frames() { return m_frames; }

    // "<data folder of the video>/<base>_proxy.mp4". Pure; callable from any thread.
    static QString proxyVideoPath(const QString &videoPath);

    // Builds a VideoInfo from ffprobe's JSON output. Throws ffprobeParseFailed.
    static VideoInfo parse(const QByteArray &data, const QString &filePath, qint64 fileSize);

    // Bit depth of a pixel-format family, else the depth named by the profile, else 0.
    static int bitDepth(const QString &pixelFormat, const QString &profile);

    // An RFC 3339 date-time with fractional seconds ("2024-05-01T08:30:00.000000Z"); none otherwise.
    static std::optional<QDateTime> parseRFC3339(const QString &text);

private:
    QCoro::Task<QByteArray> runFFprobe(QStringList arguments, CancellationToken token);

    ToolLocator m_toolLocator;
    Options m_options;
    SerialOperationQueue m_queue;
    VideoFrameService m_frames;
    struct KeptFacts {
        QString path;
        FileStamp stamp;
        SourceFacts facts;
    };
    std::optional<KeptFacts> m_keptFacts;
};
