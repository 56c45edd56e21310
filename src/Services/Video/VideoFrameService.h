#pragma once

#include "Foundation/CancellationToken.h"
#include "Foundation/FileStamp.h"
#include "Models/Video/VideoFrameIndex.h"
#include "Models/Video/VideoInfo.h"
#include "Platform/ToolLocator.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>

class MovVideoTrack;

// Where a video's frames are shown and where its decoding can start, read once
// for each file and kept while it stays as it was (its FileStamp). An MP4/MOV
// says so in its index, read in moments on a worker thread; any other file is
// read packet by packet by ffprobe, which reads the whole file, and its first
// pictures are decoded for where ffmpeg begins to show them. A second
// question about a file on its way is answered by the same read. Reads run
// beside the probes of VideoService, never behind them; on the thread that
// asks (the interface thread), which never waits for them.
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

    explicit VideoFrameService(ToolLocator toolLocator);
    ~VideoFrameService();

    // The frames of the file at `path` as probed into `info`. Throws only
    // CancellationError; a file that cannot be read gives a null index.
    QCoro::Task<Frames> frames(QString path, VideoInfo info, CancellationToken token = CancellationToken::none());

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
};
