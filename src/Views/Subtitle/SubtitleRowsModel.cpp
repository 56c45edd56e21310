/*
 * Flattens the groups into one list of rows and keeps a reverse table from cue to row, both
 * rebuilt by setGroups within a single model reset.
 */
#include "Views/Subtitle/SubtitleRowsModel.h"

void SubtitleRowsModel::setGroups(const std::vector<SubtitleGroup> &groups, const QList<CutSegment> &segments,
                                  bool singleSegment, int cueCount)
{
    beginResetModel();
    m_rows.clear();
    m_rowOfCue.assign(std::size_t(std::max(cueCount, 0)), -1);
    for (const SubtitleGroup &group : groups) {
        if (!singleSegment && group.segmentIndex >= 1) {
            const int cut = group.segmentIndex - 1;
            // The divider shows the cut before the section: segment index 2 reads segments[1].end.
            // With no such entry in the list, the group's own start stands in.
            const double time = cut < segments.size() ? segments[cut].end : group.segment.start;
            m_rows.push_back(Row{Kind::divider, -1, time});
        }
        for (int cue : group.items) {
            // A cue outside the range still gets a row, but no entry in the table. If a cue is
            // listed twice, the later row wins.
            if (cue >= 0 && std::size_t(cue) < m_rowOfCue.size())
                m_rowOfCue[std::size_t(cue)] = int(m_rows.size());
            m_rows.push_back(Row{Kind::cue, cue, 0});
        }
    }
    endResetModel();
}

int SubtitleRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SubtitleRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_rows.size())
        return {};
    const Row &r = m_rows[std::size_t(index.row())];
    switch (role) {
    case KindRole: return int(r.kind);
    case CueRole: return r.cue;
    case CutTimeRole: return r.cutTime;
    default: return {};
    }
}

int SubtitleRowsModel::rowOfCue(int cue) const
{
    if (cue < 0 || std::size_t(cue) >= m_rowOfCue.size())
        return -1;
    return m_rowOfCue[std::size_t(cue)];
}
