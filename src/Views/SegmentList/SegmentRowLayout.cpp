/*
 * Works out where each part of a segment row goes, without painting anything. compute() has two
 * forms: a wide row is one line with fixed columns counted in from the right edge, and a compact
 * row has two lines. Both place their buttons through layOutActions(), and parts a form or state
 * doesn't use keep a null rectangle. The fonts and width helpers are shared with the painting code
 * so that measured and drawn text agree.
 */
#include "Views/SegmentList/SegmentRowLayout.h"

#include "DesignSystem/Components/ExportSpecMenuLabel.h"
#include "DesignSystem/Typography.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

// Space on each side of a time's text inside its button.
constexpr int kTimePadH = 3;

int textWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// Lays the action group out from `x`, vertically centred on `midY`; returns its right end.
int layOutActions(SegmentRowLayout &g, int x, int midY, const SegmentRowLayout::Input &in)
{
    // Each call moves x past the new box and a 4 px gap, so the order of the calls is the order on
    // screen, and a button that isn't placed leaves no hole.
    const auto place = [&](QRect &r, int w, int h) {
        r = QRect(x, midY - h / 2, w, h);
        x += w + 4;
    };
    if (in.discarded) {
        const int s = in.compact ? 18 : 24;
        place(g.restore, s, s);
        x += 2; // the label's leading padding
        place(g.discardedLabel, in.discardedLabelWidth, 16);
    } else {
        const int s = in.compact ? 18 : 24;
        place(g.discard, s, s);
        if (in.showsExport) {
            const int w = in.compact ? 18 : 20;
            const int h = in.compact ? 18 : 22;
            place(g.exportVideo, w, h);
            place(g.exportAudio, w, h);
        }
        place(g.group, SegmentRowLayout::groupWidth(in.compact, in.hasGroup, in.groupLetter), in.compact ? 18 : 20);
        place(g.spec, in.specWidth, in.compact ? 18 : 22);
    }
    // Takes back the gap added after the last box.
    return x - 4;
}

} // namespace

QFont SegmentRowLayout::indexFont()
{
    return Typography::monospaced(Typography::system(10));
}

QFont SegmentRowLayout::durationFont(bool compact)
{
    return Typography::numeric(compact ? Typography::micro() : Typography::caption());
}

// Times share the duration's font, so the figures of a row match.
QFont SegmentRowLayout::timeFont(bool compact)
{
    return durationFont(compact);
}

QFont SegmentRowLayout::arrowFont()
{
    return Typography::system(8.5);
}

int SegmentRowLayout::groupWidth(bool compact, bool hasGroup, const QString &letter)
{
    if (!hasGroup)
        return compact ? 16 : 18;
    QFont f = Typography::system(10, QFont::DemiBold);
    // Inset, dot, gap, letter and right margin, as SegmentRowButton::paint() draws them. A letter
    // 8 px wide gives 23.
    return 2 + 7 + 4 + textWidth(f, letter) + 2;
}

int SegmentRowLayout::specWidth(bool compact, const QString &label)
{
    // The export label's natural width (text, padding, chevron), held between
    // its least and greatest width. Measured here rather than through a label
    // widget: every painted row asks.
    const double minWidth = compact ? 36 : 40;
    const double maxWidth = compact ? 88 : 96;
    const double padding = compact ? 3 : 5;
    const QFontMetricsF fm(Typography::caption());
    const double natural = std::ceil(fm.horizontalAdvance(label)) + 2 * padding + ExportSpecMenuLabel::kSpacing
        + ExportSpecMenuLabel::kChevronSize;
    // Adding 0.5 before the cut to int rounds to the nearest pixel. A natural width of 120 ends as
    // 96 in a wide row and 88 in a compact one, where the painter elides the text.
    return int(std::clamp(natural, minWidth, maxWidth) + 0.5);
}

SegmentRowLayout SegmentRowLayout::compute(const QRect &rect, const Input &in)
{
    SegmentRowLayout g;
    if (!in.compact) {
        const int left = rect.left() + 8;
        // QRect::right() is the last pixel inside, so 1 is added to get the true edge.
        const int right = rect.right() + 1 - 8;
        const int midY = rect.top() + rect.height() / 2;
        const int lineTop = midY - 10;
        g.index = QRect(left, lineTop, 16, 20);
        // The range column sits 3 px further right than its frame.
        const QRect range(right - 190 + 3, lineTop, 190, 20);
        g.actions = QRect(right - 190 - 16 - 214, lineTop, 214, 20);
        g.duration = QRect(g.actions.left() - 16 - 78, lineTop, 78, 20);
        // The name takes what the fixed columns leave, but at least 20 px. In a row 700 px wide
        // starting at 0, the duration starts at 178 and the name at 40, which leaves 178 - 16 - 40
        // = 122.
        g.name = QRect(g.index.right() + 1 + 16, midY - 12, std::max(20, g.duration.left() - 16 - (g.index.right() + 17)),
                       24);
        layOutActions(g, g.actions.left(), midY, in);

        const QFont tf = timeFont(false);
        // Measured from a fixed sample rather than the real times, so start, arrow and end line up
        // from row to row.
        const int tw = textWidth(tf, QStringLiteral("00:00:00.00")) + 2 * kTimePadH;
        const int aw = textWidth(arrowFont(), QStringLiteral("→"));
        g.end = QRect(range.right() + 1 - tw, midY - 9, tw, 18);
        g.arrow = QRect(g.end.left() - 2 - aw, lineTop, aw, 20);
        g.start = QRect(g.arrow.left() - 2 - tw, midY - 9, tw, 18);
        return g;
    }

    const int left = rect.left() + 7;
    const int right = rect.right() + 1 - 7;
    const int top = rect.top() + 7;
    const int mid1 = top + 10;
    // The second line's centre: 20 px of first line, a 2 px gap and half of the second line.
    const int mid2 = top + 20 + 2 + 10;
    g.index = QRect(left, top, 16, 20);
    const int dw = textWidth(durationFont(true), in.durationText);
    g.duration = QRect(right - dw, top, dw, 20);
    g.name = QRect(g.index.right() + 1 + 8, mid1 - 12, std::max(20, g.duration.left() - 8 - (g.index.right() + 9)), 24);
    const int actionsEnd = layOutActions(g, left, mid2, in);
    g.actions = QRect(left, top + 22, actionsEnd - left, 20);
    const int sw = textWidth(timeFont(true), in.startText) + 2 * kTimePadH;
    // The box reaches 3 px past the right margin to cancel its own padding, so the digits end
    // flush with the duration above. End time and arrow stay null here.
    g.start = QRect(right + 3 - sw, mid2 - 8, sw, 16);
    return g;
}
