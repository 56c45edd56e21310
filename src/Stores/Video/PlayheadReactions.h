#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class CutPointStore;
class SubtitleStore;
class VideoStore;

// What the editor does each time the playhead moves, in this order: the
// subtitle store looks up the cue under the playhead (once it is given one),
// the cut-point store's active-segment highlight moves onto the segment under
// the playhead, and with segment pause on playback stops at the next cut point
// (pause, then an exact seek onto the point). Observers of the highlight thus
// already see the current cue. Each move is judged from the previous playhead
// and the wall-clock time between the two reports, so fast playback cannot
// slip past a cut point between reports.
//
// The highlight also follows changes of the cut points and of the length,
// which move segment borders under a still playhead. Interface thread only.
class PlayheadReactions : public QObject
{
    Q_OBJECT

public:
    // A monotonic clock in milliseconds; tests drive it by hand.
    using Clock = std::function<qint64()>;

    // Neither store is owned; either may go first. `clock` null: a steady clock.
    PlayheadReactions(VideoStore *videoStore, CutPointStore *cutPointStore, Clock clock = {},
                      QObject *parent = nullptr);

    // The store whose current cue follows the playhead first; not owned.
    void setSubtitleStore(SubtitleStore *subtitleStore);

    // Times playback was stopped at a cut point (for tests and logs).
    int segmentStops() const { return m_segmentStops; }

private:
    void playheadMoved();
    void applySegmentPause(double previous, double current, double secondsBetweenReports);

    QPointer<VideoStore> m_videoStore;
    QPointer<CutPointStore> m_cutPointStore;
    QPointer<SubtitleStore> m_subtitleStore;
    Clock m_clock;
    double m_previousTime = 0;
    qint64 m_previousReportAt = 0;
    int m_segmentStops = 0;
};
