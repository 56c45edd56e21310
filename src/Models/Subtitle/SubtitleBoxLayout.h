#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>

// Where the subtitle overlay draws a cue and how large, so that a small window
// loses none of its text. The caller measures (it wraps the text in its font);
// this only chooses. The first of these that holds every line wins:
//
// 1. on the picture, at the size set, then a point smaller at a time down to
//    three quarters of it (within each step, a size at which the text keeps
//    its own lines, none wrapped again, comes before a larger one at which it
//    does not: a cue broken as subtitles are keeps its two lines);
// 2. over the whole player area (the bars beside or above the picture too),
//    lines as wide as the area, again from the size set down to three quarters;
// 3. over the player area, smaller still, down to half the size set (never
//    below 8 points unless the size set is smaller);
// 4. at that size, as many lines as the player area holds, the last ending in
//    an ellipsis: only a text far longer than any cue gets here.
//
// The box is centred on the point asked for, then moved as little as needed
// to lie on the picture (where it fits there) and inside the player area.
//
// What floats over the picture is kept clear of: the box moves up or down,
// as little as needed, out from under it, and the steps above go on (smaller,
// over the bars) while no place is clear. Controls that would hide the text
// (`opaque`) are always kept clear of; layers one sees through (`seeThrough`,
// the waveform strip) only while some step finds room without them: where
// none does, the cue is laid out over them, and drawn above them. At step 4
// the lines fill the tallest stretch of the area that no opaque control covers.
namespace SubtitleBoxLayout {

inline constexpr double kShrinkScale = 0.75;
inline constexpr double kSmallestScale = 0.5;
inline constexpr double kSmallestLegibleSize = 8;

struct Wrapping {
    int lines = 0;          // how many lines the text takes
    double widest = 0;      // the widest of them
    double lineHeight = 0;  // from one line's top to the next
};
// How the text wraps at `fontSize` into lines at most `width` wide.
using Measure = std::function<Wrapping(double fontSize, double width)>;

struct Request {
    QRectF picture;          // the shown picture
    QRectF area;             // the player area around it, where the overlay can draw
    QPointF centre;          // where the text's centre is asked to be
    double fontSize = 20;    // the size set
    int textLines = 0;       // the lines the text holds itself (0: no preference for keeping them)
    double horizontalPadding = 0; // each side of the lines, inside the box
    double bottomAllowance = 0;   // kept free under the last line (its shadow)
    QList<QRectF> opaque;         // controls over the picture the text never goes under
    QList<QRectF> seeThrough;     // translucent layers the text keeps clear of while there is room
};

struct Placement {
    double fontSize = 0;
    double wrapWidth = 0;   // the lines are wrapped at this width
    int lines = 0;          // lines drawn
    bool elided = false;    // the last line drawn ends the text with an ellipsis
    double lineHeight = 0;
    QRectF box;             // the lines and their padding
    bool overSeeThrough = false; // the box could not keep clear of the see-through layers

    friend bool operator==(const Placement &, const Placement &) = default;
};

Placement place(const Request &request, const Measure &measure);

} // namespace SubtitleBoxLayout
