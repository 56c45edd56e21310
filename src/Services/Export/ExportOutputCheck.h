#pragma once

#include <QString>

#include <optional>

// Whether a written output holds what was asked of it, read from its own index
// before it takes its name: ffmpeg can finish with success and write a file
// without the picture (a copy that found no keyframe to begin with), with
// fewer frames than its segment, or with frames from elsewhere in the source
// (a clock that jumps back), and such a file is never called done.
namespace ExportOutputCheck {

struct Expected {
    // The streams planned, by kind (an MP4/MOV track each); negative: not
    // counted (ffmpeg chose them).
    int video = -1;
    int audio = -1;
    int subtitle = -1;
    // The segment's frames when they are known (a copy holds exactly them).
    std::optional<qsizetype> frames;
    // The segment's length, which an output that is no copy of every frame
    // must reach but for about a frame; 0: not checked.
    double length = 0;
    double frameDuration = 0;
};

// The reason, in the active language, why the output at `path` (named
// `name` in the reason) falls short; none when it holds what was asked, or
// when it is no MP4/MOV (nothing is said of it). An MP4/MOV whose index
// cannot be read holds none of the streams planned, and one whose video
// samples lie past its end is not whole.
std::optional<QString> shortfall(const QString &path, const QString &name, const Expected &expected);

} // namespace ExportOutputCheck
