#pragma once

#include "Models/Segment/CutSegment.h"
#include "Views/Subtitle/SubtitlePanelEnvironment.h"

#include <QList>
#include <QWidget>

class Badge;
class SubtitleActions;

// What sits right of the subtitle section's title in the portrait panel: the
// number of cues, then room, then the compact subtitle toolbar. The number
// counts every cue, or in single-segment mode the cues overlapping the active
// segment; at 0 the badge is hidden. Unlike the list's own badge it ignores
// the search: it says what there is, not what is listed.
class SubtitleSectionTrailing : public QWidget
{
    Q_OBJECT

public:
    explicit SubtitleSectionTrailing(SubtitlePanelEnvironment environment, QWidget *parent = nullptr);

    int count() const { return m_count; }
    Badge *countBadge() const { return m_badge; }
    SubtitleActions *actions() const { return m_actions; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Recounts when anything the count depends on changed since the last count.
    void recount(bool force);
    void showCount();

    SubtitlePanelEnvironment m_env;
    Badge *m_badge = nullptr;
    SubtitleActions *m_actions = nullptr;
    int m_count = 0;

    // What the last count was made from.
    quint64 m_countedRevision = ~quint64(0);
    bool m_countedSingle = false;
    int m_countedActive = -2;
    QList<CutSegment> m_segments;
    bool m_segmentsStale = true;
};
