#pragma once

#include "Models/Export/SegmentExportSettings.h"
#include "Models/Segment/CutSegment.h"
#include "Models/Segment/SegmentProperties.h"
#include "Models/Video/VideoInfo.h"

#include <QString>

#include <optional>

class SegmentPresetResolver;

// What toggling a quick mark did: a toast to show, or why nothing changed.
struct SegmentMarkOutcome {
    enum class Kind { toast, noCurrentSegment, noPreviousSegment, discardedSegment };
    Kind kind = Kind::noCurrentSegment;
    QString text; // for `toast`

    friend bool operator==(const SegmentMarkOutcome &, const SegmentMarkOutcome &) = default;
};

// The quick marks of one segment from the keyboard: the default export mark
// and the discard mark, each toggled, with the toast text that tells what
// happened. Worked out from the segment as it stands; the caller applies
// the change.
namespace SegmentMarks {

using Outcome = SegmentMarkOutcome;

// The segment a mark is toggled on.
struct Target {
    SegmentProperties properties;
    QString displayName;
    // Where it lies in the video; none without a video.
    std::optional<CutSegment> span;
};

// What toggling the default export mark decided.
struct ExportMarkToggle {
    Outcome outcome;
    // The segment's export settings from now on; meaningful only when `changes`.
    bool changes = false;
    std::optional<SegmentExportSettings> exportSettings;
};

// Clears the default export mark where the segment carries it, else sets it
// (built for `videoInfo`, the probed information of the open video). A
// discarded segment, or a mark that cannot be built, changes nothing.
ExportMarkToggle toggleDefaultExport(const Target &segment, const SegmentPresetResolver &presets,
                                     const std::optional<VideoInfo> &videoInfo);

// The toast of toggling the discard mark of `segment` (as it was before the toggle).
Outcome discardToggled(const Target &segment);

} // namespace SegmentMarks
