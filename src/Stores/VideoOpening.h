#pragma once

#include <QCoroTask>
#include <QString>

// What the project store needs of the player store: loading a video.
class VideoOpening
{
public:
    virtual ~VideoOpening() = default;

    // Sets the open video's path at once, then probes and prepares playback;
    // a failure to load is shown and handled by the player store itself.
    // True when the video opened (not when it failed or was superseded).
    virtual QCoro::Task<bool> loadVideo(QString path) = 0;
};
