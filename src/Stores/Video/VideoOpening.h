#pragma once

#include <QCoroTask>
#include <QString>

// How a load ended: the video opened; the file could not be opened as a
// video (nothing is open then); or a newer load, or closing, overtook it.
enum class VideoLoadOutcome { opened, failed, superseded };

// What the project store needs of the player store: loading a video, or
// telling why a path is none.
class VideoOpening
{
public:
    virtual ~VideoOpening() = default;

    // Sets the open video's path at once, then probes and prepares playback;
    // a failure to load is shown and handled by the player store itself.
    virtual QCoro::Task<VideoLoadOutcome> loadVideo(QString path) = 0;
    // Tells the user that `path` cannot be opened as a video, for `reason`,
    // leaving the open video as it is.
    virtual void refuseToOpen(QString path, QString reason) = 0;
};
