#pragma once

#include "Models/Segment/SegmentProperties.h"

#include <QList>

#include <optional>

// The undo and redo steps of the cut-point store, each a whole state: the cut
// points and the segment list.
//
// Neighbouring steps differ in one place or a few (a cut added, a segment
// renamed), so only the newest step of each stack is kept whole; every older
// step is kept as the run of cut points and segments where it differs from the
// step above it. A hundred steps of a 1,000-segment project then take about
// one copy of the project instead of a hundred. What an undo or a redo gives
// back is exactly the state recorded, also after edits that recorded no step
// of their own.
class CutPointHistory
{
public:
    struct State {
        QList<double> cutPoints;
        QList<SegmentProperties> segments;

        friend bool operator==(const State &, const State &) = default;
    };

    // `limit`: the most undo steps kept; the oldest goes first.
    explicit CutPointHistory(int limit);

    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }

    // Records `current` as the state the next undo returns to and drops every
    // redo step.
    void record(const State &current);
    // The state of the newest undo step, which leaves the history; `current`
    // becomes the newest redo step. None (and nothing changes) without one.
    std::optional<State> undo(const State &current);
    // The reverse of undo.
    std::optional<State> redo(const State &current);
    void clear();

private:
    // A list told by what differs from another one, the base: the first
    // `prefix` items are the base's first ones, then come `middle`, then the
    // base's last `suffix` items (a segment's id moved by the difference in length).
    template <typename T>
    struct Difference {
        qsizetype prefix = 0;
        qsizetype suffix = 0;
        QList<T> middle;
    };

    struct Step {
        // The newest step of a stack is whole; older ones are told by their
        // difference from the step above.
        bool whole = true;
        State state;
        Difference<double> cutPoints;
        Difference<SegmentProperties> segments;
    };

    class Stack
    {
    public:
        qsizetype size() const { return m_steps.size(); }
        void push(const State &state, int limit);
        State pop();
        void clear()
        {
            m_steps.clear();
            m_retired = {};
        }

    private:
        QList<Step> m_steps;
        State m_retired;
    };

    int m_limit;
    Stack m_undo;
    Stack m_redo;
};
