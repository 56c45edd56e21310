#pragma once

#include <QList>
#include <QString>

#include <optional>

// The arithmetic behind the time field "hh:mm:ss.cc": which typed texts are
// reported, where a segment step lands, and which segment lies under a point
// of the laid-out text. Pure functions, safe on any thread.
namespace TimeFieldLogic {

// Hours, minutes, seconds and hundredths.
constexpr int segmentCount = 4;

// The position to report for `text`: the parsed time exactly as typed when it
// lies within 0…max; none for anything else (bad text, above max, a max that
// is not a number).
std::optional<double> committedTime(const QString &text, double max);

// The position after stepping `segment` (0 hours … 3 hundredths) of the typed
// `text` by `delta`: whole centiseconds, carried and borrowed across segments,
// never above `max` nor 23:59:59.99, never below 0. None for an invalid
// segment or a text that does not read as a time.
std::optional<double> steppedTime(const QString &text, int segment, int delta, double max);

// The segment Tab (forward) or Shift-Tab moves to from `segment`, cycling.
int neighbourSegment(int segment, bool forward);

// Geometry of the laid-out text. `edges` holds the x of every character
// boundary relative to the text's left edge (edges[0] = 0, one more entry
// than characters); `textLeft` is where the text starts in the field.
//
// The segment under x: the character boundary nearest to x picks the
// segment, so segment borders fall in the middle of the separators and
// everything right of the text belongs to the hundredths. A point left of the
// text by more than half its first character is under no segment.
std::optional<int> segmentAt(double x, double textLeft, const QList<double> &edges);

struct Span {
    double x = 0;
    double width = 0;
    friend bool operator==(const Span &, const Span &) = default;
};
// The horizontal extent of a segment's two characters; none for an invalid
// segment or a text too short to hold it.
std::optional<Span> segmentSpan(int segment, double textLeft, const QList<double> &edges);

} // namespace TimeFieldLogic
