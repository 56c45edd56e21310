#pragma once

#include <QString>

#include <optional>

class WrittenOutput;

// Whether a written output holds what was asked of it, before it takes its
// name: ffmpeg can finish with success and write an empty file, a file
// without the picture (a copy that found no keyframe to begin with), with
// fewer frames than its segment, or with frames or sound from elsewhere in
// the source (a clock that jumps back), and such a file is never called
// done. A video is read from its own index; a sound of its own (an audio
// extract) by what decodes of it.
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
    // The seconds of sound an output judged by its decoded sound (an audio
    // extract) holds: its segment's, as far as the source's sound and its
    // clock run; 0: not judged so.
    double soundLength = 0;
    // The source's sound may end before that (its length is not known): only
    // a sound that runs longer falls short.
    bool soundMayEndEarly = false;
};

// What decoding an output's sound gave.
struct DecodedSound {
    double length = 0;
    // The decoder reported errors where the source's sound decodes clean.
    bool errors = false;
};

// The reason, in the active language, why the output at `path` (named
// `name` in the reason) falls short; none when it holds what was asked.
// An empty file falls short whatever it is (one that is missing is left to
// the move to its name, which says why). An output judged by
// its sound falls short by `sound` (decoded from it when soundLength is
// set): with errors, or running longer or shorter than planned but for the
// rounding of its packets. Of other files only an MP4/MOV's index is read
// (nothing is said of the others): one whose index cannot be read holds
// none of the streams planned, and one whose video samples lie past its end
// is not whole.
std::optional<QString> shortfall(const QString &path, const QString &name, const Expected &expected,
                                 const std::optional<DecodedSound> &sound = std::nullopt);
// The same of an output read once after its run: its size, its index and
// its pictures as read, through the file it holds open.
std::optional<QString> shortfall(const WrittenOutput &output, const QString &name, const Expected &expected,
                                 const std::optional<DecodedSound> &sound = std::nullopt);

} // namespace ExportOutputCheck
