#pragma once

#include "Models/Segment/CutSegment.h"
#include "Models/Subtitle/SubtitleGroup.h"
#include "Models/Subtitle/SubtitleItem.h"

#include <QList>
#include <QString>

#include <vector>

// The search and grouping of the subtitle list over one display list. The
// lower-cased texts and speakers are made once per list, so a search is one
// pass of substring tests and the grouping one binary search per cue.
class SubtitleSearchIndex
{
public:
    SubtitleSearchIndex() = default;
    explicit SubtitleSearchIndex(const std::vector<SubtitleItem> &items);

    int size() const { return int(m_texts.size()); }

    // Spaces and tabs trimmed at both ends (line breaks kept), lower-cased.
    static QString normalizedKeyword(const QString &keyword);

    // Positions of the cues whose text or speaker contains the keyword (after
    // normalisation), in list order; every position for an empty keyword. A
    // cue's text is also searched as one line, so words either side of its
    // line break are found together.
    std::vector<int> matches(const QString &keyword) const;

    // The sections of the list for `matched` (positions in list order):
    // - single-segment mode: the cues overlapping the active segment, one
    //   section, none without an active segment or without such cues;
    // - otherwise each cue under the segment in which it starts (start
    //   included, end excluded); a cue outside every segment is not listed;
    //   sections without cues are left out.
    static std::vector<SubtitleGroup> group(const std::vector<SubtitleItem> &items, const std::vector<int> &matched,
                                            const QList<CutSegment> &segments, bool onlyActiveSegment,
                                            int activeSegmentIndex);

    static int cueCount(const std::vector<SubtitleGroup> &groups);

private:
    std::vector<QString> m_texts;
    std::vector<QString> m_oneLine;  // the text read as one line; empty when it has no break
    std::vector<QString> m_speakers; // empty without a speaker
};
