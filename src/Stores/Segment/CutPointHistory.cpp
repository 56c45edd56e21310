#include "Stores/Segment/CutPointHistory.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace {

// Cut points are compared by their bits: what comes back is exactly what was there.
bool same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameShifted(double older, double base, qsizetype)
{
    return same(older, base);
}

bool same(const SegmentProperties &a, const SegmentProperties &b)
{
    return a == b;
}

// Segments after the changed run keep their properties while their ids (their
// positions) move by the change in length.
bool sameShifted(const SegmentProperties &older, const SegmentProperties &base, qsizetype shift)
{
    if (older.id != base.id + shift)
        return false;
    SegmentProperties moved = base;
    moved.id = older.id;
    return moved == older;
}

void shift(double &, qsizetype) {}

void shift(SegmentProperties &segment, qsizetype by)
{
    segment.id += by;
}

template <typename T, typename Difference>
Difference differenceOf(const QList<T> &older, const QList<T> &base)
{
    const qsizetype common = std::min(older.size(), base.size());
    const qsizetype growth = older.size() - base.size();
    Difference d;
    while (d.prefix < common && same(older[d.prefix], base[d.prefix]))
        ++d.prefix;
    while (d.suffix < common - d.prefix
           && sameShifted(older[older.size() - 1 - d.suffix], base[base.size() - 1 - d.suffix], growth))
        ++d.suffix;
    d.middle = older.mid(d.prefix, older.size() - d.prefix - d.suffix);
    return d;
}

template <typename T, typename Difference>
QList<T> rebuild(const Difference &d, const QList<T> &base)
{
    if (d.prefix == base.size() && d.middle.isEmpty())
        return base; // shares the base's items
    const qsizetype size = d.prefix + d.middle.size() + d.suffix;
    const qsizetype growth = size - base.size();
    QList<T> out;
    out.reserve(size);
    for (qsizetype i = 0; i < d.prefix; ++i)
        out.append(base[i]);
    out.append(d.middle);
    for (qsizetype i = base.size() - d.suffix; i < base.size(); ++i) {
        out.append(base[i]);
        shift(out.last(), growth);
    }
    return out;
}

} // namespace

CutPointHistory::CutPointHistory(int limit)
    : m_limit(std::max(1, limit))
{
}

void CutPointHistory::record(const State &current)
{
    m_undo.push(current, m_limit);
    m_redo.clear();
}

std::optional<CutPointHistory::State> CutPointHistory::undo(const State &current)
{
    if (m_undo.size() == 0)
        return std::nullopt;
    State state = m_undo.pop();
    m_redo.push(current, m_limit);
    return state;
}

std::optional<CutPointHistory::State> CutPointHistory::redo(const State &current)
{
    if (m_redo.size() == 0)
        return std::nullopt;
    State state = m_redo.pop();
    m_undo.push(current, m_limit);
    return state;
}

void CutPointHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

void CutPointHistory::Stack::push(const State &state, int limit)
{
    if (!m_steps.isEmpty()) {
        // The newest step so far is told from now on by its difference from the new one.
        Step &below = m_steps.last();
        below.cutPoints = differenceOf<double, Difference<double>>(below.state.cutPoints, state.cutPoints);
        below.segments =
            differenceOf<SegmentProperties, Difference<SegmentProperties>>(below.state.segments, state.segments);
        // The whole copy is let go one step later: freed now, it would often
        // be the block next to the end of the heap, which glibc hands back to
        // the system only to map it again for the next edit.
        m_retired = std::exchange(below.state, {});
        below.whole = false;
    }
    m_steps.append(Step{true, state, {}, {}});
    while (m_steps.size() > limit)
        m_steps.removeFirst();
}

CutPointHistory::State CutPointHistory::Stack::pop()
{
    Step top = m_steps.takeLast();
    if (!m_steps.isEmpty()) {
        Step &below = m_steps.last();
        below.state.cutPoints = rebuild<double>(below.cutPoints, top.state.cutPoints);
        below.state.segments = rebuild<SegmentProperties>(below.segments, top.state.segments);
        below.cutPoints = {};
        below.segments = {};
        below.whole = true;
    }
    return std::move(top.state);
}
