#pragma once

#include "Foundation/CancellationToken.h"
#include "Foundation/FileStamp.h"
#include "Models/Video/VideoFrameIndex.h"
#include "Models/Video/VideoInfo.h"
#include "Platform/ToolLocator.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class MovVideoTrack;

// Where a video's frames are shown and where its decoding can start, read once
// for each file and kept while it stays as it was (its FileStamp). An MP4/MOV
// says so in its index, read in moments on a worker thread; any other file is
// read packet by packet by ffprobe, which reads the whole file, and its first
// pictures are decoded for where ffmpeg begins to show them. What that read
// finds is kept in the video's data folder too (FrameIndexCache), so that the
// file is read whole once, not at every open. A second question about a file
// on its way is answered by the same read. Reads run beside the probes of
// VideoService, never behind them; on the thread that asks (the interface
// thread), which never waits for them.
class VideoFrameService
{
public:
    struct Frames {
        // Null when the frames cannot be read: the player and the exports then
        // go by times alone.
        std::shared_ptr<const VideoFrameIndex> index;
        // The MP4/MOV's video track (null for other files): where decoding can
        // start. Used on the interface thread only.
        std::shared_ptr<const MovVideoTrack> track;
    };

    // A part of the file's timeline (seconds).
    struct Span {
        double start = 0;
        double end = 0;
    };

    explicit VideoFrameService(ToolLocator toolLocator);
    ~VideoFrameService();

    // The frames of the file at `path` as probed into `info`. Throws only
    // CancellationError; a file that cannot be read gives a null index.
    QCoro::Task<Frames> frames(QString path, VideoInfo info, CancellationToken token = CancellationToken::none());
    // The frames an export of the parts `spans` of the file needs: those of
    // the whole file when they are known (kept, or on the disk), else, for a
    // Matroska or MPEG-TS file, those around each part only, read from a
    // little before its keyframe to a little past its end (a fraction of a
    // second of a long file's minutes), while a read of the whole file that
    // is on its way goes on for whoever asks next. An index of parts is not
    // kept. Other files, and parts that reach over much of a file, are read
    // whole, as `frames` reads them. Throws only CancellationError.
    QCoro::Task<Frames> framesAround(QString path, VideoInfo info, QList<Span> spans,
                                     CancellationToken token = CancellationToken::none());

private:
    // What the reads share; each read holds it until it ends, so that one
    // still running when the service goes finds it there.
    struct State {
        explicit State(ToolLocator tools) : toolLocator(std::move(tools)) {}
        ToolLocator toolLocator;
        // Stops the reads still running when the service goes.
        CancellationToken alive;
        struct Kept {
            FileStamp stamp;
            Frames frames;
        };
        QHash<QString, Kept> kept;
        struct Running {
            FileStamp stamp;
            QFuture<Frames> done;
        };
        QHash<QString, Running> running;
    };
    std::shared_ptr<State> m_state;

    // A part of a file to read: from `start` to `end` of the timeline,
    // whose 0 stands at `firstTimestamp` on ffmpeg's clock.
    struct Part {
        double start = 0;
        double end = 0;
        double firstTimestamp = 0;
    };
    // The index ffprobe's read of the file gives, of the whole file or of
    // `part` of it.
    static QCoro::Task<std::optional<VideoFrameIndex>> scanned(std::shared_ptr<State> state, QString file,
                                                               VideoInfo info, std::optional<Part> part,
                                                               CancellationToken token);
    static void keep(State &state, const QString &file, const FileStamp &stamp, const Frames &frames);
};
