/*
 * Turns the cues of a document into flat items with times in seconds, and derives waveform regions
 * and counts from them. fromDocument numbers the cues through fromCue; the other functions work on
 * such a list. The counts take the end of the last segment as the end of the video, so they rely
 * on segments in time order.
 */
#include "Models/Subtitle/SubtitleItem.h"

#include "Models/Subtitle/SubtitleDocument.h"

namespace {

// Null stands both for a cue without annotations and for one without this key. The pointer leads
// into the cue and must not outlive it.
const SubtitleAnnotation *annotation(const SubtitleCue &cue, const char *key)
{
    if (!cue.annotations)
        return nullptr;
    const auto it = cue.annotations->find(QString::fromLatin1(key));
    return it == cue.annotations->end() ? nullptr : &it->second;
}

} // namespace

SubtitleItem SubtitleItem::fromCue(const SubtitleCue &cue, int position)
{
    SubtitleItem item;
    item.id = position;
    item.text = cue.text;
    // Dividing as double keeps the milliseconds: 1240 becomes 1.24, not 1.
    item.startTime = double(cue.startMs) / 1000.0;
    item.endTime = double(cue.endMs) / 1000.0;
    if (cue.speaker)
        item.speaker = cue.speaker->displayName();
    if (const auto *a = annotation(cue, "emotion"))
        item.emotion = a->stringValue();
    if (const auto *a = annotation(cue, "gender"))
        item.gender = a->stringValue();
    if (const auto *a = annotation(cue, "volume"))
        item.volume = a->doubleValue();
    return item;
}

std::vector<SubtitleItem> SubtitleItem::fromDocument(const SubtitleDocument &document)
{
    std::vector<SubtitleItem> items;
    items.reserve(document.cues.size());
    for (std::size_t i = 0; i < document.cues.size(); ++i)
        items.push_back(fromCue(document.cues[i], int(i)));
    return items;
}

std::vector<WaveformRegion> SubtitleItem::voiceRegions(const std::vector<SubtitleItem> &items)
{
    std::vector<WaveformRegion> regions;
    regions.reserve(items.size());
    for (const SubtitleItem &item : items)
        regions.push_back(WaveformRegion{item.startTime, item.endTime});
    return regions;
}

int SubtitleItem::countInView(const std::vector<SubtitleItem> &items, bool onlyActiveSegment,
                              const QList<CutSegment> &segments, int activeSegmentIndex)
{
    if (!onlyActiveSegment)
        return int(items.size()) - pastEndCount(items, segments);
    if (activeSegmentIndex < 0 || activeSegmentIndex >= segments.size())
        return 0;
    const CutSegment &segment = segments[activeSegmentIndex];
    int count = 0;
    // An item that spans a cut counts in each segment it overlaps, so counts per segment can add
    // up to more than the total.
    for (const SubtitleItem &item : items)
        count += item.overlaps(segment) ? 1 : 0;
    return count;
}

int SubtitleItem::pastEndCount(const std::vector<SubtitleItem> &items, const QList<CutSegment> &segments)
{
    if (segments.isEmpty())
        return 0;
    const double end = segments.last().end;
    int count = 0;
    // Only the start decides: with an end of 60, an item from 59 to 61 is not counted, but one
    // from 60 to 61 is.
    for (const SubtitleItem &item : items)
        count += item.startTime >= end ? 1 : 0;
    return count;
}
