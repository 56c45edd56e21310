/*
 * Adds up segment durations by joining two lists: spans give the lengths, properties give the
 * status. A span's id is the index into the properties, and a span without an entry there is
 * skipped. With discarded spans of 10 s and 5 s and an unmarked one of 20 s, the available total
 * is 20 s and the rows are discarded (2, 15 s) and unmarked (1, 20 s).
 */
#include "Stores/Segment/SegmentStatistics.h"

#include "Stores/Segment/SegmentPresetResolver.h"

#include <algorithm>
#include <tuple>

SegmentStatistics::SegmentStatistics(QList<CutSegment> spans, QList<SegmentProperties> segments)
    : m_spans(std::move(spans)), m_segments(std::move(segments))
{
}

double SegmentStatistics::totalAvailableDuration() const
{
    double total = 0;
    for (const CutSegment &s : m_spans) {
        if (s.id < m_segments.size() && !m_segments[s.id].isDiscarded)
            total += s.duration;
    }
    return total;
}

QList<SegmentStatusStatistic> SegmentStatistics::statusStatistics(const SegmentPresetResolver &presets) const
{
    QList<SegmentStatusStatistic> rows;
    for (const CutSegment &segment : m_spans) {
        if (segment.id >= m_segments.size())
            continue;
        const SegmentProperties &p = m_segments[segment.id];
        SegmentStatusStatistic key;
        // Discarding outranks the mark: the type stays empty, so discarded segments share one row
        // whatever they carry.
        if (p.isDiscarded) {
            key.isDiscarded = true;
        } else if (p.exportSettings) {
            const SegmentExportSettings &s = *p.exportSettings;
            key.exportType = s.type;
            if (s.type == ExportType::userPreset || s.type == ExportType::builtinPreset)
                key.presetID = s.presetId;
            key.isLostPreset = presets.isLostPreset(s);
        }
        // These four fields identify a row; a lost and a usable mark of the same preset therefore
        // stay apart.
        auto row = std::find_if(rows.begin(), rows.end(), [&](const SegmentStatusStatistic &r) {
            return r.isDiscarded == key.isDiscarded && r.exportType == key.exportType && r.presetID == key.presetID
                && r.isLostPreset == key.isLostPreset;
        });
        if (row != rows.end()) {
            row->count += 1;
            row->duration += segment.duration;
        } else {
            key.count = 1;
            key.duration = segment.duration;
            rows.append(key);
        }
    }
    // Discarded rows get (0, 0, ""), marks (1, type, preset id) and unmarked rows (2, 0, ""). Rows
    // of one type are thus ordered by preset id, and the stable sort keeps the order first met
    // only for equal keys.
    auto sortKey = [](const SegmentStatusStatistic &r) {
        const int kind = r.isDiscarded ? 0 : (r.exportType ? 1 : 2);
        const int position = r.exportType ? int(*r.exportType) : 0;
        return std::make_tuple(kind, position, r.presetID.value_or(QString()));
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const SegmentStatusStatistic &a, const SegmentStatusStatistic &b) { return sortKey(a) < sortKey(b); });
    return rows;
}
