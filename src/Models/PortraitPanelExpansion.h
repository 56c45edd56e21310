#pragma once

// Which sections of the portrait side panel are unfolded: subtitles, points
// of interest and segments. Whatever the user folds, at least one section on
// screen stays open: folding the last open subtitle or points-of-interest
// section reopens the segment section, the segment section refuses to fold
// while it is the only open one shown, and a section that goes away does the
// same through normalize(). Flags of sections not shown keep their values for
// when they return. All three start open and live as long as the window.
class PortraitPanelExpansion
{
public:
    bool subtitlesExpanded() const { return m_subtitles; }
    bool poiExpanded() const { return m_poi; }
    bool segmentsExpanded() const { return m_segments; }

    // Each answers whether a flag changed. `hasSubtitles` and `hasPOIs` say
    // which of the first two sections are shown now.
    bool setSubtitlesExpanded(bool expanded, bool hasSubtitles, bool hasPOIs);
    bool setPoiExpanded(bool expanded, bool hasSubtitles, bool hasPOIs);
    bool setSegmentsExpanded(bool expanded, bool hasSubtitles, bool hasPOIs);
    // Reopens the segment section when no shown section is open.
    bool normalize(bool hasSubtitles, bool hasPOIs);

private:
    bool anotherShownOpen(bool hasSubtitles, bool hasPOIs) const
    {
        return (hasSubtitles && m_subtitles) || (hasPOIs && m_poi);
    }

    bool m_subtitles = true;
    bool m_poi = true;
    bool m_segments = true;
};
