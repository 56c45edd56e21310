/*
 * Presents the store's segments as a flat list in which segments alternate with the seams between
 * them: n segments give 2n - 1 rows, even rows for segments and odd rows for seams. It serves most
 * data from its own copies of the store's lists; refresh compares those with the new state,
 * announces one block of added or removed rows, then marks stale rows as changed. Hover and merge
 * state is read through a callback, so its owner has to call seamChangedAt and segmentsChangedAt
 * after changing it.
 */
#include "Stores/Segment/SegmentListModel.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Stores/Segment/CutPointStore.h"

namespace {

// Segment ids follow positions, so a segment that only moved up or down the
// list compares equal here even though its id changed.
bool sameContent(const CutSegment &a, const SegmentProperties *pa, const CutSegment &b, const SegmentProperties *pb)
{
    if (a.start != b.start || a.end != b.end)
        return false;
    // Two missing property records count as equal; one missing against one present does not.
    if (!pa || !pb)
        return pa == pb;
    return pa->name == pb->name && pa->groupId == pb->groupId && pa->isDiscarded == pb->isDiscarded
        && pa->videoExported == pb->videoExported && pa->audioExported == pb->audioExported
        && pa->exportSettings == pb->exportSettings;
}

} // namespace

SegmentListModel::SegmentListModel(CutPointStore *store, SeamInteraction seamInteraction, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_seamInteraction(std::move(seamInteraction))
{
    m_segments = m_store->cutSegments();
    m_properties = m_store->segments();
    m_active = m_store->activeSegmentIndex();
    connect(m_store, &CutPointStore::cutPointsChanged, this, &SegmentListModel::refresh);
    connect(m_store, &CutPointStore::segmentsChanged, this, &SegmentListModel::refresh);
    // Display names are fetched from the store on demand, not copied, so a new prefix only needs a
    // repaint. An empty list has no valid index to report.
    connect(m_store, &CutPointStore::segmentPrefixChanged, this, [this] {
        if (!m_segments.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    });
    connect(m_store, &CutPointStore::lastActiveSegmentIndexChanged, this, &SegmentListModel::updateActive);
}

int SegmentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : itemCount(m_segments.size());
}

QVariant SegmentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const bool seam = row % 2 == 1;
    // A seam row stands for the segment below it: row 3 gives segment 2 and cut point 1, and its
    // start is the time of the cut.
    const int segmentId = seam ? row / 2 + 1 : row / 2;
    const CutSegment &segment = m_segments[segmentId];
    switch (role) {
    case Qt::DisplayRole:
        return seam ? QVariant() : QVariant(m_store->segmentDisplayName(segmentId));
    case Qt::ToolTipRole:
        // At rest a seam shows only its time; the hint tells how to merge there.
        return seam ? QVariant(L10n::text(L10nKeys::SegmentList::seamDeleteHint)) : QVariant();
    case IsSeamRole:
        return seam;
    case SegmentIdRole:
        return segmentId;
    case CutPointIndexRole:
        return seam ? QVariant(segmentId - 1) : QVariant();
    case StartRole:
        return segment.start;
    case EndRole:
        return segment.end;
    case IsDiscardedRole:
        return segmentId < m_properties.size() && m_properties[segmentId].isDiscarded;
    case IsActiveRole:
        return !seam && segmentId == m_active;
    default:
        return {};
    }
}

SegmentListModel::Item SegmentListModel::item(int row) const
{
    Item it;
    if (row < 0 || row >= rowCount())
        return it;
    it.isSeam = row % 2 == 1;
    if (it.isSeam) {
        const int lower = row / 2 + 1;
        it.segment = m_segments[lower];
        it.previous = m_segments[lower - 1];
        it.cutPointIndex = lower - 1;
        if (const auto &si = m_seamInteraction(); si && si->seamIndex == it.cutPointIndex) {
            it.seamHovered = true;
            it.seamPreview = si->preview;
        }
        return it;
    }
    const int id = row / 2;
    it.segment = m_segments[id];
    // The property list may be shorter than the segment list; the flag tells a missing record from
    // one with default values.
    it.hasProperties = id < m_properties.size();
    if (it.hasProperties)
        it.properties = m_properties[id];
    it.displayName = m_store->segmentDisplayName(id);
    it.hasCustomName = it.hasProperties && it.properties.name.has_value();
    it.isActive = id == m_active;
    const std::optional<SegmentSeamInteraction> &interaction = m_seamInteraction();
    it.mergeRole = mergeRoleIn(interaction, id);
    it.mergeFlagText = mergeFlagTextIn(interaction, id);
    return it;
}

void SegmentListModel::refresh()
{
    const QList<CutSegment> next = m_store->cutSegments();
    const QList<SegmentProperties> &nextProperties = m_store->segments();
    const qsizetype oldCount = m_segments.size();
    const qsizetype newCount = next.size();

    auto props = [](const QList<SegmentProperties> &list, qsizetype i) {
        return i < list.size() ? &list[i] : nullptr;
    };
    auto same = [&](qsizetype o, qsizetype n) {
        return sameContent(m_segments[o], props(m_properties, o), next[n], props(nextProperties, n));
    };

    const qsizetype common = std::min(oldCount, newCount);
    qsizetype prefix = 0;
    while (prefix < common && same(prefix, prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The bound keeps suffix and prefix from overlapping. Without it, three unchanged segments
    // would count as prefix 3 and suffix 3 and leave a middle of -3.
    while (suffix < common - prefix && same(oldCount - 1 - suffix, newCount - 1 - suffix))
        ++suffix;
    const qsizetype oldMiddle = oldCount - prefix - suffix;
    const qsizetype newMiddle = newCount - prefix - suffix;

    // Only the difference in count becomes a row change; the rest of the middle is overwritten in
    // place. Cutting 10-20 at 15 in 0-10, 10-20, 20-30 gives prefix 1, suffix 1, old middle 1 and
    // new middle 2, so one segment is inserted at 2.
    if (oldMiddle > newMiddle)
        removeSegments(prefix + newMiddle, oldMiddle - newMiddle);
    else if (newMiddle > oldMiddle)
        insertSegments(prefix + oldMiddle, newMiddle - oldMiddle, next, nextProperties);
    m_segments = next;
    m_properties = nextProperties;

    const int active = m_store->activeSegmentIndex();
    const bool shifted = oldMiddle != newMiddle;
    if (oldMiddle > 0 || newMiddle > 0) {
        // Rows below an insertion or removal change their ids and default
        // names, so everything from the first changed item down is stale.
        const int first = std::max(0, int(prefix) * 2 - 1);
        // With an equal count the range ends at the first unchanged segment, which takes in the
        // seam before it: if only segment 1 of 4 changed, rows 1 to 4 are reported.
        const int last = shifted ? rowCount() - 1 : std::min(rowCount() - 1, int(prefix + newMiddle) * 2);
        // When the last segment has gone, last is -1 and nothing is reported.
        if (first <= last)
            Q_EMIT dataChanged(index(first), index(last));
    }
    // Compared after the rows are settled, so both ids are looked up in the new list; one that no
    // longer exists is skipped.
    if (active != m_active) {
        const int old = m_active;
        m_active = active;
        segmentsChangedAt({old, active});
    }
    // Comes last, so listeners find rows, properties and active segment already up to date.
    if (shifted)
        Q_EMIT segmentCountChanged();
}

void SegmentListModel::insertSegments(qsizetype at, qsizetype count, const QList<CutSegment> &newSegments,
                                      const QList<SegmentProperties> &newProperties)
{
    const qsizetype before = m_segments.size();
    int first = 0;
    int last = 0;
    // The first segment has no seam, so filling an empty list with n segments adds 2n - 1 rows;
    // the other cases add two rows per segment.
    if (before == 0) {
        first = 0;
        last = int(count * 2 - 2);
    } else if (at == before) {
        // At the end each new segment brings the seam above it: appending one to three segments
        // adds rows 5 and 6.
        first = int(before * 2 - 1);
        last = first + int(count * 2) - 1;
    } else {
        // Elsewhere each brings the seam below it: one inserted at 1 takes rows 2 and 3.
        first = int(at * 2);
        last = first + int(count * 2) - 1;
    }
    beginInsertRows({}, first, last);
    m_segments.insert(at, count, CutSegment{});
    for (qsizetype i = 0; i < count; ++i)
        m_segments[at + i] = newSegments[at + i];
    // Replaced before endInsertRows, because views may query the new rows as soon as that call
    // announces them.
    m_properties = newProperties;
    endInsertRows();
}

void SegmentListModel::removeSegments(qsizetype at, qsizetype count)
{
    const qsizetype before = m_segments.size();
    int first = 0;
    int last = 0;
    if (count == before) {
        first = 0;
        last = int(before * 2 - 2);
    } else if (at + count == before) {
        // Removing the tail also takes the seam above it: dropping the last of three segments
        // removes rows 3 and 4.
        first = int(at * 2 - 1);
        last = int(before * 2 - 2);
    } else {
        // The segment goes with the seam below it, so dropping the first of three removes rows 0
        // and 1.
        first = int(at * 2);
        last = first + int(count * 2) - 1;
    }
    beginRemoveRows({}, first, last);
    m_segments.remove(at, count);
    endRemoveRows();
}

void SegmentListModel::updateActive()
{
    const int active = m_store->activeSegmentIndex();
    // refresh may have taken over the new index already; then there is nothing left to repaint.
    if (active == m_active)
        return;
    const int old = m_active;
    m_active = active;
    segmentsChangedAt({old, active});
}

void SegmentListModel::segmentsChangedAt(const QList<int> &segmentIds)
{
    for (int id : segmentIds) {
        if (id < 0 || id >= m_segments.size())
            continue;
        const QModelIndex i = index(rowOfSegment(id));
        Q_EMIT dataChanged(i, i);
    }
}

void SegmentListModel::seamChangedAt(int cutPointIndex)
{
    // A seam needs a segment on both sides, so three segments allow only indexes 0 and 1.
    if (cutPointIndex < 0 || cutPointIndex + 1 >= m_segments.size())
        return;
    const QModelIndex i = index(rowOfSeam(cutPointIndex));
    Q_EMIT dataChanged(i, i);
}

std::optional<SegmentMergeRole>
SegmentListModel::mergeRoleIn(const std::optional<SegmentSeamInteraction> &interaction, int position)
{
    if (!interaction || !interaction->preview)
        return std::nullopt;
    // For seam 2, keepUpper keeps segment 2 and absorbs 3; the other preview keeps 3 and absorbs
    // 2. Segments not touching the seam have no role.
    const int k = interaction->seamIndex;
    const bool keepUpper = *interaction->preview == SegmentMergePreview::keepUpper;
    const int kept = keepUpper ? k : k + 1;
    const int absorbed = keepUpper ? k + 1 : k;
    if (position == kept)
        return SegmentMergeRole::keep;
    if (position == absorbed)
        return SegmentMergeRole::absorb;
    return std::nullopt;
}

std::optional<QString>
SegmentListModel::mergeFlagTextIn(const std::optional<SegmentSeamInteraction> &interaction, int position)
{
    // A role exists only when both the interaction and its preview are set, which is what allows
    // the unchecked dereference further down.
    const std::optional<SegmentMergeRole> role = mergeRoleIn(interaction, position);
    if (!role)
        return std::nullopt;
    if (*role == SegmentMergeRole::keep)
        return L10n::text(L10nKeys::SegmentList::mergeKeep);
    return L10n::text(*interaction->preview == SegmentMergePreview::keepUpper ? L10nKeys::SegmentList::mergeAbsorbUpper
                                                                              : L10nKeys::SegmentList::mergeAbsorbLower);
}
