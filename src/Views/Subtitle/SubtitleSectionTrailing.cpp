/*
 * Keeps a cue-count badge beside the compact subtitle actions in step with the stores. Signals
 * from the subtitle, cut-point and video stores lead into recount(), which compares the document
 * revision, the single-segment flag and the active segment with those of the last count and stops
 * early when they match. The cut segments are cached and fetched again after a signal has marked
 * them stale. showCount() then turns the number into the badge's text and visibility.
 */
#include "Views/Subtitle/SubtitleSectionTrailing.h"

#include "DesignSystem/Components/Badge.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Models/Subtitle/SubtitleItem.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Subtitle/SubtitleActions.h"

#include <QEvent>
#include <QHBoxLayout>

SubtitleSectionTrailing::SubtitleSectionTrailing(SubtitlePanelEnvironment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("subtitleSectionTrailing"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_badge = new Badge(QString(), QString(), Badge::Tone::neutral, this);
    m_badge->hide();
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_actions = new SubtitleActions(m_env, true, this);
    row->addWidget(m_actions, 0, Qt::AlignVCenter);

    if (SubtitleStore *store = m_env.subtitleStore) {
        connect(store, &SubtitleStore::subtitleDocumentChanged, this, [this] { recount(false); });
        connect(store, &SubtitleStore::overlayStyleChanged, this, [this] { recount(false); });
    }
    if (CutPointStore *cuts = m_env.cutPointStore) {
        const auto segmentsMoved = [this] {
            // Moving a cut can change the result while revision and active index stay equal, so
            // the cached list is marked stale and the early return in recount() is bypassed.
            m_segmentsStale = true;
            recount(true);
        };
        connect(cuts, &CutPointStore::cutPointsChanged, this, segmentsMoved);
        connect(cuts, &CutPointStore::segmentsChanged, this, segmentsMoved);
    }
    if (VideoStore *video = m_env.videoStore) {
        // The active segment follows the playhead; the count changes only
        // when the playhead enters another segment.
        connect(video, &VideoStore::currentTimeChanged, this, [this] { recount(false); });
        connect(video, &VideoStore::durationChanged, this, [this] {
            m_segmentsStale = true;
            recount(true);
        });
    }
    recount(true);
}

void SubtitleSectionTrailing::recount(bool force)
{
    SubtitleStore *store = m_env.subtitleStore;
    if (!store) {
        m_count = 0;
        showCount();
        return;
    }
    const quint64 revision = store->documentRevision();
    const bool single = store->overlayStyle().onlySegmentSubtitle;
    // -1 stands in when single-segment mode is off or there is no cut store. The compared values
    // then stay the same while the playhead moves, and playback costs no recount.
    const int active = single && m_env.cutPointStore ? m_env.cutPointStore->activeSegmentIndex() : -1;
    if (!force && revision == m_countedRevision && single == m_countedSingle && active == m_countedActive)
        return;
    m_countedRevision = revision;
    m_countedSingle = single;
    m_countedActive = active;
    if (m_segmentsStale && m_env.cutPointStore) {
        m_segments = m_env.cutPointStore->cutSegments();
        m_segmentsStale = false;
    }
    m_count = SubtitleItem::countInView(store->displayList(), single, m_segments, active);
    showCount();
}

void SubtitleSectionTrailing::showCount()
{
    m_badge->setVisible(m_count > 0);
    if (m_count > 0)
        m_badge->setText(L10n::plural(L10nKeys::Root::subtitleCount, m_count));
}

void SubtitleSectionTrailing::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new language leaves the number as it was; only its plural text has to be built again.
    if (event->type() == QEvent::LanguageChange)
        showCount();
}
