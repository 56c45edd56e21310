#pragma once

#include "Models/Video/VideoInfo.h"

#include <QString>

#include <optional>

// What the cut-point store needs of the player store: the open video, the
// playhead, and seeking.
class CutPointPlayback
{
public:
    virtual ~CutPointPlayback() = default;

    // Path of the open video; empty when none is open.
    virtual QString videoPath() const = 0;
    // The playhead, in seconds.
    virtual double currentTime() const = 0;
    // Duration of the open video; 0 when none is open.
    virtual double duration() const = 0;
    // The probed information of the open video, once known.
    virtual std::optional<VideoInfo> videoInfo() const = 0;

    // While playing: pauses and (unless the user is scrubbing) seeks to
    // `seconds`. While paused: nothing.
    virtual void pauseAndSeek(double seconds) = 0;
    // Sets the playhead to `seconds` clamped to 0...duration and seeks there
    // exactly, without pausing or starting playback.
    virtual void seekTo(double seconds) = 0;
};
