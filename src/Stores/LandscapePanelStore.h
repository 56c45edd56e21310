#pragma once

#include <QObject>

// Which of the two stacked cards of the landscape side column is folded to
// its header: the upper one (the segment list or the subtitle list, whichever
// is not under the video) or the points-of-interest list below it. At most
// one is folded at a time, so the other always has the room.
//
// One instance for the life of the process; interface thread only.
class LandscapePanelStore : public QObject
{
    Q_OBJECT

public:
    enum class CollapsedPanel { none, primary, poi };

    explicit LandscapePanelStore(QObject *parent = nullptr);

    CollapsedPanel collapsed() const { return m_collapsed; }
    // Notifies only when the value really changes.
    void setCollapsed(CollapsedPanel panel);
    bool isPrimaryExpanded() const { return m_collapsed != CollapsedPanel::primary; }
    bool isPoiExpanded() const { return m_collapsed != CollapsedPanel::poi; }

    // Folds the upper card, or unfolds it when it is the folded one.
    void togglePrimary();
    // Folds the points-of-interest card, or unfolds it when it is the folded one.
    void togglePoi();
    // Unfolds whatever is folded (another video, the cards swapped places,
    // the points-of-interest card went away).
    void reset();

Q_SIGNALS:
    void collapsedChanged();

private:
    CollapsedPanel m_collapsed = CollapsedPanel::none;
};
