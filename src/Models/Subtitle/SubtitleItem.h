#pragma once

#include "Models/Segment/CutSegment.h"
#include "Models/Subtitle/SubtitleCue.h"
#include "Models/Video/WaveformRegion.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

struct SubtitleDocument;

// A cue in the flat, seconds-based form of lists, the player overlay and the
// waveform. `id` is the cue's position in its document.
struct SubtitleItem {
    int id = 0;
    QString text;
    double startTime = 0;
    double endTime = 0;
    std::optional<QString> speaker;
    std::optional<QString> emotion;
    std::optional<QString> gender;
    std::optional<double> volume;

    // Starts strictly before the segment's end and ends strictly after its
    // start: touching a boundary is no overlap.
    bool overlaps(const CutSegment &segment) const { return startTime < segment.end && endTime > segment.start; }

    static SubtitleItem fromCue(const SubtitleCue &cue, int position);
    static std::vector<SubtitleItem> fromDocument(const SubtitleDocument &document);
    // One speech region per item, in item order, with the item's times.
    static std::vector<WaveformRegion> voiceRegions(const std::vector<SubtitleItem> &items);
    // How many of `items` a count beside the subtitle list stands for: those
    // the list shows, the ones starting within the video (all of them while
    // the video's segments are not known), or in single-segment mode those
    // overlapping the active segment (none while no segment is active).
    static int countInView(const std::vector<SubtitleItem> &items, bool onlyActiveSegment,
                           const QList<CutSegment> &segments, int activeSegmentIndex);
    // How many of `items` start at or after the end of the last segment (the
    // video's end), where the list has no segment to show them under.
    static int pastEndCount(const std::vector<SubtitleItem> &items, const QList<CutSegment> &segments);

    bool operator==(const SubtitleItem &) const = default;
};
