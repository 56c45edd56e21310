#pragma once

#include <QList>

#include <optional>

// Where playback with segment pause on stops, judged from two successive
// playhead reports. A forward step that playback itself can have made since
// the previous report is a crossing: it stops at the first cut point passed
// over (or landed on). Anything longer, in either direction, is a jump, which
// stops only when it lands within a tenth of a second of a cut point. A short
// step backwards never stops.
//
// How far playback can get between two reports grows with the speed and
// with the time the reports are apart (a busy interface thread delivers them
// late), so at 16× a report half a second after the last one is still a
// crossing rather than a jump that skips the cut point.
namespace SegmentPauseRule {

// Below this, a forward step is playback at any speed.
inline constexpr double jumpThreshold = 2.0;
// A jump stops at a cut point it lands closer to than this.
inline constexpr double landingTolerance = 0.1;

// The longest forward step that counts as playback at `speed` when the two
// reports are `secondsBetweenReports` apart (wall clock); never less than
// jumpThreshold. Non-finite or negative inputs count as nothing.
double playbackReach(double speed, double secondsBetweenReports);

// The cut point to stop at, in the order of `cutPoints`; none when the step
// from `previous` to `current` stops nowhere or either time is not finite.
std::optional<double> stopPoint(double previous, double current, const QList<double> &cutPoints,
                                 double reach = jumpThreshold);

} // namespace SegmentPauseRule
