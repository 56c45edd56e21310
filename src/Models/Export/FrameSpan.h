#pragma once

// Whether a stretch of a video is long enough to hold one of its frames. For
// a shorter one ffmpeg writes a file with no picture in it, so such a segment
// gets no output; the export request, its preflight and the run agree on this
// one rule.
namespace FrameSpan {

// `frameRate` 0 or less (not known): any positive length holds a frame.
bool holdsAFrame(double start, double end, double frameRate);

} // namespace FrameSpan
