#pragma once

#include "Models/Segment/CutSegment.h"
#include "Models/Subtitle/SubtitleGroup.h"

#include <QAbstractListModel>
#include <QList>

#include <vector>

// The rows of the subtitle list: for each section a cut divider (except for
// the first segment and in single-segment mode) and then one row per cue.
// Rows refer to cues by their position in the store's display list; the
// delegate reads the cue itself from the store.
class SubtitleRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { KindRole = Qt::UserRole + 1, CueRole, CutTimeRole };
    enum class Kind { cue, divider };

    struct Row {
        Kind kind = Kind::cue;
        int cue = -1;        // cue rows
        double cutTime = 0;  // divider rows: the time of the cut opening the section
    };

    using QAbstractListModel::QAbstractListModel;

    // `cueCount` is the size of the display list the groups refer to.
    void setGroups(const std::vector<SubtitleGroup> &groups, const QList<CutSegment> &segments, bool singleSegment,
                   int cueCount);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const Row &row(int r) const { return m_rows[std::size_t(r)]; }
    // The row showing cue `cue`; -1 when it is not listed.
    int rowOfCue(int cue) const;

private:
    std::vector<Row> m_rows;
    std::vector<int> m_rowOfCue;
};
