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
    virtual QCoro::Task<void> loadVideo(QString path) = 0;
};
