/*
 * Places statistics, a badge and the command buttons on one line, or on two when the width is
 * short. Store signals run refresh, which updates the statistics and then calls fitWidth; resizes,
 * font or language changes and export availability go to fitWidth directly. There the children's
 * size hints are weighed against the current width, and arrange rebuilds the rows only when the
 * choice flips.
 */
#include "Views/SegmentList/SegmentSectionTrailing.h"

#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Video/VideoStore.h"
#include "Views/SegmentList/CutSegmentsAvailableStats.h"
#include "Views/SegmentList/CutSegmentsCutPointBadge.h"
#include "Views/SegmentList/CutSegmentsHeaderActions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSpacing = 12;

// Asks isHidden rather than isVisible: children of a window not yet shown are not visible, and all
// of them would count as 0.
int hintWidth(const QWidget *w)
{
    return w->isHidden() ? 0 : std::max(w->sizeHint().width(), w->minimumSizeHint().width());
}

} // namespace

SegmentSectionTrailing::SegmentSectionTrailing(SegmentListEnvironment environment, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("segmentSectionTrailing"));
    // The controller must not be null, while videoStore and presetStore may be.
    CutPointStore *cuts = m_env.controller->cutPointStore();
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    m_first = new QHBoxLayout;
    m_first->setSpacing(kSpacing);
    m_second = new QHBoxLayout;
    m_second->setSpacing(kSpacing);
    rows->addLayout(m_first);
    rows->addLayout(m_second);
    m_stats = new CutSegmentsAvailableStats(cuts, m_env.presetStore, this);
    m_badge = new CutSegmentsCutPointBadge(cuts, this);
    m_actions = new CutSegmentsHeaderActions(m_env, false, this);

    // The statistics read the segments, their marks and the presets they name.
    connect(cuts, &CutPointStore::cutPointsChanged, this, &SegmentSectionTrailing::refresh);
    connect(cuts, &CutPointStore::segmentsChanged, this, &SegmentSectionTrailing::refresh);
    connect(m_env.controller, &SegmentListController::exportAvailabilityChanged, this,
            &SegmentSectionTrailing::fitWidth);
    if (m_env.videoStore)
        connect(m_env.videoStore, &VideoStore::durationChanged, this, &SegmentSectionTrailing::refresh);
    if (m_env.presetStore)
        connect(m_env.presetStore, &UserPresetStore::presetsChanged, this, &SegmentSectionTrailing::refresh);
    // Needed once by hand: fitWidth calls arrange only when m_compact changes, so a start on one
    // line would leave both rows empty.
    arrange();
    refresh();
}

void SegmentSectionTrailing::refresh()
{
    m_stats->refresh();
    // The badge came or went, or a text changed length.
    fitWidth();
}

// With statistics 120 wide, commands 80 and a badge of 40, this is 120 + 12 + 80 + 12 + 40 + 12 =
// 276; with the badge hidden, its gap goes too and 224 remain.
int SegmentSectionTrailing::oneLineWidth() const
{
    int width = hintWidth(m_stats) + kSpacing + hintWidth(m_actions);
    if (const int badge = hintWidth(m_badge))
        width += kSpacing + badge;
    return width + kSpacing;
}

int SegmentSectionTrailing::twoLineWidth() const
{
    int second = hintWidth(m_stats);
    if (const int badge = hintWidth(m_badge))
        second += kSpacing + badge;
    return std::max(second, hintWidth(m_actions));
}

void SegmentSectionTrailing::fitWidth()
{
    // A fixed least width, the two-line one, so that the line choice below
    // never feeds back into the width the section gives this.
    setMinimumWidth(twoLineWidth());
    // Read after the minimum is set, because raising the minimum can widen this at once. A width
    // equal to the need still counts as one line.
    const bool compact = width() < oneLineWidth();
    if (compact != m_compact) {
        m_compact = compact;
        arrange();
    }
}

void SegmentSectionTrailing::arrange()
{
    // Deleting a layout item leaves its widget alive, since the widgets are children of this; they
    // are only placed anew below.
    for (QBoxLayout *row : {m_first, m_second}) {
        while (QLayoutItem *item = row->takeAt(0))
            delete item;
    }
    if (!m_compact) {
        m_first->addWidget(m_stats, 0, Qt::AlignVCenter);
        m_first->addWidget(m_badge, 0, Qt::AlignVCenter);
        m_first->addStretch(1);
        m_first->addWidget(m_actions, 0, Qt::AlignVCenter);
    } else {
        m_first->addStretch(1);
        m_first->addWidget(m_actions, 0, Qt::AlignVCenter);
        m_second->addWidget(m_stats, 0, Qt::AlignVCenter);
        m_second->addWidget(m_badge, 0, Qt::AlignVCenter);
        m_second->addStretch(1);
    }
}

void SegmentSectionTrailing::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitWidth();
}

void SegmentSectionTrailing::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Both can change the size hints without any resize, so resizeEvent alone would miss them.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange)
        fitWidth();
}
