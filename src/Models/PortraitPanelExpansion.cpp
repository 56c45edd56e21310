/*
 * Keeps the fold flags of three panel sections consistent: each setter changes its own flag, and
 * the segment section serves as the one that must be open when no other shown section is.
 */
#include "Models/PortraitPanelExpansion.h"

bool PortraitPanelExpansion::normalize(bool hasSubtitles, bool hasPOIs)
{
    if (anotherShownOpen(hasSubtitles, hasPOIs) || m_segments)
        return false;
    m_segments = true;
    return true;
}

bool PortraitPanelExpansion::setSubtitlesExpanded(bool expanded, bool hasSubtitles, bool hasPOIs)
{
    if (expanded == m_subtitles)
        return false;
    // Must be stored before normalize(), which reads it to see whether a shown section is still
    // open. Its answer can be dropped, since this flag has changed already.
    m_subtitles = expanded;
    if (!expanded)
        normalize(hasSubtitles, hasPOIs);
    return true;
}

bool PortraitPanelExpansion::setPoiExpanded(bool expanded, bool hasSubtitles, bool hasPOIs)
{
    if (expanded == m_poi)
        return false;
    m_poi = expanded;
    if (!expanded)
        normalize(hasSubtitles, hasPOIs);
    return true;
}

bool PortraitPanelExpansion::setSegmentsExpanded(bool expanded, bool hasSubtitles, bool hasPOIs)
{
    if (expanded == m_segments)
        return false;
    // Refused rather than undone, so the caller gets false and the flag never changes.
    if (!expanded && !anotherShownOpen(hasSubtitles, hasPOIs))
        return false;
    m_segments = expanded;
    return true;
}
