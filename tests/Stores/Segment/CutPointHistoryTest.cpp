#include "Stores/Segment/CutPointHistory.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using State = CutPointHistory::State;

State stateWith(int cuts)
{
    State s;
    s.segments.append(SegmentProperties(0));
    for (int i = 0; i < cuts; ++i) {
        s.cutPoints.append(i + 1.0);
        s.segments.append(SegmentProperties(i + 1));
    }
    return s;
}

void renumber(State &s)
{
    for (qsizetype i = 0; i < s.segments.size(); ++i)
        s.segments[i].id = i;
}

// The edits the store makes, applied at random places: cuts added and
// removed, segments renamed, marked for export or discarded, everything cleared.
void edit(State &s, std::mt19937 &random)
{
    const auto pick = [&](qsizetype size) { return qsizetype(random() % quint32(std::max<qsizetype>(size, 1))); };
    SegmentExportSettings settings;
    settings.type = ExportType::builtinPreset;
    settings.presetId = QStringLiteral("kadrel.builtin.p%1").arg(random() % 5);
    switch (random() % 7) {
    case 0:
    case 1: { // add a cut: the segment holding it keeps its properties on the left
        const double t = double(random() % 100000) / 7.0;
        const qsizetype at = std::lower_bound(s.cutPoints.cbegin(), s.cutPoints.cend(), t) - s.cutPoints.cbegin();
        s.cutPoints.insert(at, t);
        s.segments.insert(at + 1, SegmentProperties(at + 1));
        renumber(s);
        break;
    }
    case 2: { // remove a cut
        if (s.cutPoints.isEmpty())
            break;
        const qsizetype at = pick(s.cutPoints.size());
        s.cutPoints.removeAt(at);
        s.segments.removeAt(at + (random() % 2));
        renumber(s);
        break;
    }
    case 3:
        s.segments[pick(s.segments.size())].name = QStringLiteral("name %1").arg(random());
        break;
    case 4:
        s.segments[pick(s.segments.size())].exportSettings = settings;
        break;
    case 5:
        s.segments[pick(s.segments.size())].isDiscarded ^= true;
        break;
    case 6:
        if (random() % 8 == 0)
            s = stateWith(0);
        else
            s.segments[pick(s.segments.size())].videoExported = true;
        break;
    }
}

// The history against the plain model it replaces: whole copies in two lists.
// Every undo and redo must give back exactly what the model does, also when
// the current state changed without a step of its own in between.
TEST(CutPointHistoryTest, GivesBackExactlyWhatWholeCopiesWould)
{
    struct Case {
        int limit;
        unsigned seed;
    };
    for (const Case c : {Case{100, 1}, Case{100, 2}, Case{3, 3}, Case{1, 4}}) {
        std::mt19937 random(c.seed);
        CutPointHistory history(c.limit);
        QList<State> undo;
        QList<State> redo;
        State current = stateWith(int(random() % 20));
        for (int round = 0; round < 3000; ++round) {
            const unsigned action = random() % 10;
            if (action < 5) { // a recorded edit
                history.record(current);
                undo.append(current);
                if (undo.size() > c.limit)
                    undo.removeFirst();
                redo.clear();
                edit(current, random);
            } else if (action == 5) { // an edit that records no step
                edit(current, random);
            } else if (action < 8) {
                const std::optional<State> back = history.undo(current);
                ASSERT_EQ(back.has_value(), !undo.isEmpty()) << "seed " << c.seed << " round " << round;
                if (!back)
                    continue;
                redo.append(current);
                current = undo.takeLast();
                ASSERT_TRUE(*back == current) << "seed " << c.seed << " round " << round;
            } else {
                const std::optional<State> again = history.redo(current);
                ASSERT_EQ(again.has_value(), !redo.isEmpty()) << "seed " << c.seed << " round " << round;
                if (!again)
                    continue;
                undo.append(current);
                if (undo.size() > c.limit)
                    undo.removeFirst();
                current = redo.takeLast();
                ASSERT_TRUE(*again == current) << "seed " << c.seed << " round " << round;
            }
            ASSERT_EQ(history.undoCount(), undo.size());
            ASSERT_EQ(history.redoCount(), redo.size());
        }
    }
}

TEST(CutPointHistoryTest, EdgeCases)
{
    CutPointHistory history(2);
    const State empty = stateWith(0);
    EXPECT_FALSE(history.undo(empty));
    EXPECT_FALSE(history.redo(empty));

    // Cut points that compare equal but differ in their bits come back as they were.
    State zero = stateWith(1);
    zero.cutPoints[0] = -0.0;
    State positive = zero;
    positive.cutPoints[0] = 0.0;
    history.record(zero);
    history.record(positive);
    std::optional<State> back = history.undo(positive);
    back = history.undo(*back);
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::signbit(back->cutPoints[0]));

    // Ids that do not follow the positions (a state the store repairs) come back unchanged too.
    State odd = stateWith(3);
    odd.segments[2].id = 7;
    history.clear();
    history.record(odd);
    history.record(stateWith(4));
    back = history.undo(stateWith(5));
    back = history.undo(*back);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == odd);
    EXPECT_EQ(history.redoCount(), 2);
    history.clear();
    EXPECT_EQ(history.redoCount(), 0);
    EXPECT_EQ(history.undoCount(), 0);
}

} // namespace
