#pragma once

#include <QFont>
#include <QRect>
#include <QString>

// Where the parts of one segment row go, shared by the painted rows and the
// live controls laid over the row under the pointer so that they line up.
//
// Wide (40 px): number (16), name (the rest), duration (78, trailing),
// action group (214), start → end (190, trailing); spacing 16, padding 8.
// Compact (55 px), two 20 px lines: number, name and duration; then the
// action group and, at the trailing end, the start time.
struct SegmentRowLayout {
    static constexpr int wideHeight = 40;
    static constexpr int compactHeight = 55;

    // What decides the action group's contents.
    struct Input {
        bool compact = false;
        bool discarded = false;
        bool showsExport = true;    // the export buttons exist (the export workflow is there)
        bool hasGroup = false;
        QString groupLetter;
        QString durationText;       // compact: its natural width
        QString startText;          // compact: its natural width
        int specWidth = 0;          // the spec picker's width at its label
        int discardedLabelWidth = 0;
    };

    QRect index;
    QRect name;
    QRect duration;
    QRect actions;
    // Inside the action group (discarded: `restore` and `discardedLabel` only).
    QRect restore;
    QRect discardedLabel;
    QRect discard;
    QRect exportVideo;
    QRect exportAudio;
    QRect group;
    QRect spec;
    // The times; the compact row has no end time (`arrow` and `end` empty).
    QRect start;
    QRect arrow;
    QRect end;

    static SegmentRowLayout compute(const QRect &rect, const Input &input);

    // Fonts of the row's texts.
    static QFont indexFont();
    static QFont durationFont(bool compact);
    static QFont timeFont(bool compact);
    static QFont arrowFont();
    // The group button's width for a letter (none: the dashed badge).
    static int groupWidth(bool compact, bool hasGroup, const QString &letter);
    // The spec picker's width for its label.
    static int specWidth(bool compact, const QString &label);
};
