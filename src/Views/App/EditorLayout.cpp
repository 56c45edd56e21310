#include "Views/App/EditorLayout.h"

#include "Views/Shared/CollapsibleCardContent.h"

#include "Views/App/PlayerStage.h"

#include "DesignSystem/AppSurface.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/PanelCollapsibleSection.h"
#include "Views/App/SectionCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kColumnPadding = 12;
constexpr int kPrimarySpacing = 10;
constexpr int kSideSpacing = 12;
// Index of the closing stretch in the side column (after the two cards).
constexpr int kSideStretchIndex = 2;

constexpr std::array<SidePanel, 3> kPortraitOrder{SidePanel::subtitles, SidePanel::pointsOfInterest,
                                                  SidePanel::segments};

int usablePixels(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return value >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : int(std::lround(value));
}

void unfixWidth(QWidget *widget)
{
    widget->setMinimumWidth(0);
    widget->setMaximumWidth(QWIDGETSIZE_MAX);
}

void unfixHeight(QWidget *widget)
{
    widget->setMinimumHeight(0);
    widget->setMaximumHeight(QWIDGETSIZE_MAX);
}

// The editor fits its panels again at every layout request: what it sets is
// set only where it changes, since a stretch set again, even to the same
// value, asks for another layout, and so on for as long as the window is open.
void setStretchOf(QBoxLayout *layout, QWidget *widget, int stretch)
{
    const int index = layout->indexOf(widget);
    if (index >= 0 && layout->stretch(index) != stretch)
        layout->setStretch(index, stretch);
}

void setFolded(QWidget *card, bool folded)
{
    card->setSizePolicy(QSizePolicy::Preferred, folded ? QSizePolicy::Maximum : QSizePolicy::Expanding);
}

QString sectionTitle(SidePanel panel)
{
    switch (panel) {
    case SidePanel::subtitles:
        return L10n::text(L10nKeys::Root::panelSubtitleList);
    case SidePanel::pointsOfInterest:
        return L10n::text(L10nKeys::Root::panelPoi);
    case SidePanel::segments:
        break;
    }
    return L10n::text(L10nKeys::Root::panelSegmentList);
}
} // namespace

int EditorLayout::primaryColumnWidth(double landscapePrimaryWidth)
{
    return usablePixels(landscapePrimaryWidth);
}

EditorLayout::EditorLayout(VideoStore *videoStore, ConfigStore *configStore, LandscapePanelStore *panels,
                           QWidget *playerArea, QWidget *stage, QWidget *parent)
    : QWidget(parent)
    , m_videoStore(videoStore)
    , m_configStore(configStore)
    , m_panels(panels)
    , m_playerArea(playerArea)
    , m_stage(stage)
{
    setObjectName(QStringLiteral("editorLayout"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_primaryColumn = new QWidget(this);
    m_primaryColumn->setObjectName(QStringLiteral("primaryColumn"));
    m_primaryLayout = new QVBoxLayout(m_primaryColumn);
    m_primaryLayout->setContentsMargins(kColumnPadding, kColumnPadding, kColumnPadding, kColumnPadding);
    m_primaryLayout->setSpacing(kPrimarySpacing);
    m_primaryLayout->addWidget(m_playerArea, 1);
    m_primaryCard = new SectionCard(m_primaryColumn);
    m_primaryCard->setObjectName(QStringLiteral("primaryCard"));
    m_primaryLayout->addWidget(m_primaryCard, 1);
    row->addWidget(m_primaryColumn, 1);

    m_sideColumn = new QWidget(this);
    m_sideColumn->setObjectName(QStringLiteral("sideColumn"));
    m_sideLayout = new QVBoxLayout(m_sideColumn);
    m_sideLayout->setContentsMargins(0, kColumnPadding, kColumnPadding, kColumnPadding);
    m_sideLayout->setSpacing(kSideSpacing);
    m_sideCard = new SectionCard(m_sideColumn);
    m_sideCard->setObjectName(QStringLiteral("sideCard"));
    m_poiCard = new SectionCard(m_sideColumn);
    m_poiCard->setObjectName(QStringLiteral("poiCard"));
    m_sideLayout->addWidget(m_sideCard, 1);
    m_sideLayout->addWidget(m_poiCard, 1);
    m_sideLayout->addStretch(0);
    row->addWidget(m_sideColumn, 1);

    m_portraitPanel = new QWidget(this);
    m_portraitPanel->setObjectName(QStringLiteral("portraitPanel"));
    m_portraitLayout = new QVBoxLayout(m_portraitPanel);
    m_portraitLayout->setContentsMargins(kColumnPadding, kColumnPadding, kColumnPadding, kColumnPadding);
    m_portraitLayout->setSpacing(kSideSpacing);
    // Above the sections, in the subtitle section's place while it is away.
    m_placeholderCard = new SectionCard(m_portraitPanel);
    m_placeholderCard->setObjectName(QStringLiteral("subtitlePlaceholderCard"));
    m_placeholder = new PanelCollapsibleSection(L10n::text(L10nKeys::Root::panelSubtitle), m_placeholderCard);
    m_placeholder->setBodyHeightCap(kPlaceholderListHeight);
    m_placeholderCard->setContent(m_placeholder);
    // As high as its list may be, no higher; the open sections share the rest.
    m_placeholderCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_placeholderCard->hide();
    m_portraitLayout->addWidget(m_placeholderCard, 0);
    for (SidePanel panel : kPortraitOrder) {
        const auto i = std::size_t(panel);
        m_portraitCards[i] = new SectionCard(m_portraitPanel);
        m_sections[i] = new PanelCollapsibleSection(sectionTitle(panel), m_portraitCards[i]);
        m_portraitCards[i]->setContent(m_sections[i]);
        m_portraitLayout->addWidget(m_portraitCards[i], 1);
        connect(m_sections[i], &PanelCollapsibleSection::expandRequested, this,
                [this, panel](bool expanded) { requestExpansion(panel, expanded); });
    }
    m_portraitLayout->addStretch(0);
    row->addWidget(m_portraitPanel, 1);

    AppSurface::appSurfaceBackground(this);

    if (m_videoStore) {
        connect(m_videoStore, &VideoStore::isPortraitDisplayChanged, this, &EditorLayout::relayout);
        connect(m_videoStore, &VideoStore::contentSizeChanged, this, &EditorLayout::relayout);
        connect(m_videoStore, &VideoStore::containerSizeChanged, this, &EditorLayout::relayout);
    }
    if (m_configStore) {
        // The upper card of the side column is another list after a swap:
        // nothing stays folded across it.
        connect(m_configStore, &ConfigStore::landscapeSwapsSubtitleAndSegmentsChanged, this, [this] {
            if (m_panels)
                m_panels->reset();
            relayout();
        });
    }
    if (m_panels)
        connect(m_panels, &LandscapePanelStore::collapsedChanged, this, &EditorLayout::relayout);
    relayout();
}

PanelCollapsibleSection *EditorLayout::portraitSection(SidePanel panel) const
{
    return m_sections[std::size_t(panel)];
}

void EditorLayout::setSidePanel(SidePanel panel, SidePanelContent content)
{
    Slot &s = slot(panel);
    const auto replace = [this](QPointer<QWidget> &held, QWidget *next) {
        if (held == next)
            return;
        if (held)
            delete held.data();
        held = next;
        if (next) {
            next->hide();
            next->setParent(this);
        }
    };
    replace(s.landscape, content.landscape);
    replace(s.portrait, content.portrait);
    replace(s.portraitHeader, content.portraitHeader);
    relayout();
}

void EditorLayout::setHasSubtitles(bool hasSubtitles)
{
    if (m_hasSubtitles == hasSubtitles)
        return;
    m_hasSubtitles = hasSubtitles;
    relayout();
}

bool EditorLayout::portraitHasSubtitles() const
{
    return m_hasSubtitles && shownWidget(SidePanel::subtitles, true) != nullptr;
}

void EditorLayout::setSidePanelShown(SidePanel panel, bool shown)
{
    if (slot(panel).shown == shown)
        return;
    slot(panel).shown = shown;
    relayout();
}

QWidget *EditorLayout::shownWidget(SidePanel panel, bool portrait) const
{
    const Slot &s = slot(panel);
    if (!s.shown)
        return nullptr;
    return portrait ? s.portrait.data() : s.landscape.data();
}

void EditorLayout::relayout()
{
    if (m_relayingOut)
        return;
    // The points of interest going away leaves nothing to fold against.
    const bool poiAvailable = shownWidget(SidePanel::pointsOfInterest, false) != nullptr
        || shownWidget(SidePanel::pointsOfInterest, true) != nullptr;
    const bool poiWentAway = m_poiAvailable && !poiAvailable;
    m_poiAvailable = poiAvailable;
    if (poiWentAway && m_panels)
        m_panels->reset();
    m_relayingOut = true;
    m_portrait = m_videoStore && m_videoStore->isPortraitDisplay();
    if (m_portrait)
        layOutPortrait();
    else
        layOutLandscape();
    m_relayingOut = false;
}

void EditorLayout::layOutLandscape()
{
    m_portraitPanel->hide();
    m_placeholder->setBody(nullptr);
    m_placeholder->setHeaderTrailing(nullptr);
    for (SidePanel panel : kPortraitOrder) {
        // The portrait widgets wait, hidden, in their sections.
        m_sections[std::size_t(panel)]->setBody(nullptr);
        m_sections[std::size_t(panel)]->setHeaderTrailing(nullptr);
    }

    const bool swapped = m_configStore && m_configStore->landscapeSwapsSubtitleAndSegments();
    const SidePanel underVideo = swapped ? SidePanel::subtitles : SidePanel::segments;
    const SidePanel aside = swapped ? SidePanel::segments : SidePanel::subtitles;
    // Take the lists out first: a list moving between the two cards must
    // leave the one before entering the other.
    m_primaryCard->setContent(nullptr);
    m_sideCard->setContent(nullptr);
    m_primaryCard->setContent(shownWidget(underVideo, false));
    m_sideCard->setContent(shownWidget(aside, false));
    m_poiCard->setContent(shownWidget(SidePanel::pointsOfInterest, false));

    // Only one card of the side column folds at a time, and only while the
    // points-of-interest card is there; the open one takes the height.
    const bool hasPoi = m_poiCard->content() != nullptr;
    if (auto *under = dynamic_cast<CollapsibleCardContent *>(m_primaryCard->content()))
        under->setCollapsible(false);
    if (auto *upper = dynamic_cast<CollapsibleCardContent *>(m_sideCard->content()))
        upper->setCollapsible(hasPoi);
    m_upperOpen = !m_panels || m_panels->isPrimaryExpanded() || !hasPoi;
    m_poiOpen = !m_panels || m_panels->isPoiExpanded();
    setFolded(m_sideCard, !m_upperOpen);
    setFolded(m_poiCard, !m_poiOpen);

    m_besideWanted = m_sideCard->content() || hasPoi;
    fitBeside();
}

void EditorLayout::applyLandscapeStretch()
{
    // The player area keeps the player store's height while a list sits under it.
    const bool listUnderVideo = m_primaryCard->content() != nullptr || m_stacked;
    setStretchOf(m_primaryLayout, m_playerArea, listUnderVideo ? 0 : 1);
    if (m_stage) {
        // A fixed height would overlap the timeline when the window is too
        // short for the list beneath; as a preferred and largest height the
        // stage gives way instead.
        const int height = listUnderVideo ? usablePixels(m_videoStore ? m_videoStore->containerHeight() : 0.0) : 0;
        m_stage->setMinimumHeight(0);
        m_stage->setMaximumHeight(listUnderVideo ? height : QWIDGETSIZE_MAX);
        if (auto *stage = qobject_cast<PlayerStage *>(m_stage))
            stage->setPreferredHeight(height);
    }
    QVBoxLayout *cards = m_stacked ? m_primaryLayout : m_sideLayout;
    setStretchOf(cards, m_sideCard, m_upperOpen ? 1 : 0);
    setStretchOf(cards, m_poiCard, m_poiOpen ? 1 : 0);
    const bool anyOpen = (m_sideCard->content() && m_upperOpen) || (m_poiCard->content() && m_poiOpen);
    m_sideLayout->setStretch(kSideStretchIndex, anyOpen ? 0 : 1);
}

void EditorLayout::setStacked(bool stacked)
{
    if (stacked != m_stacked) {
        m_stacked = stacked;
        // The side column's cards go under the list card, or back beside it.
        for (SectionCard *card : {m_sideCard, m_poiCard}) {
            card->parentWidget()->layout()->removeWidget(card);
            card->setParent(stacked ? m_primaryColumn : m_sideColumn);
        }
        if (stacked) {
            m_primaryLayout->addWidget(m_sideCard, 1);
            m_primaryLayout->addWidget(m_poiCard, 1);
        } else {
            m_sideLayout->insertWidget(0, m_sideCard, 1);
            m_sideLayout->insertWidget(1, m_poiCard, 1);
        }
        // A card without content stays hidden wherever it goes.
        for (SectionCard *card : {m_sideCard, m_poiCard})
            card->setVisible(card->content() != nullptr);
        // With nothing beside it the picture may take the whole width.
        if (m_videoStore)
            m_videoStore->setLandscapeFullWidth(stacked);
    }
    applyLandscapeStretch();
}

int EditorLayout::sideLeastWidth() const
{
    int widest = 0;
    for (const SectionCard *card : {m_sideCard, m_poiCard}) {
        if (card->content())
            widest = std::max(widest, card->minimumSizeHint().width());
    }
    const QMargins margins = m_sideLayout->contentsMargins();
    return widest + margins.left() + margins.right();
}

bool EditorLayout::stackFits() const
{
    // What the primary column needs with the side column's cards under its
    // list: its padding, the player area, and each shown card at its least.
    const QMargins margins = m_primaryLayout->contentsMargins();
    int needed = margins.top() + margins.bottom() + m_playerArea->minimumSizeHint().height();
    for (const SectionCard *card : {m_primaryCard, m_sideCard, m_poiCard}) {
        if (card->content())
            needed += m_primaryLayout->spacing() + std::max(card->minimumSizeHint().height(), card->minimumHeight());
    }
    // The height the editor reports to the player store, as the width the side
    // column is measured against.
    const int room = m_videoStore ? usablePixels(m_videoStore->contentHeight()) : height();
    return needed <= room;
}

void EditorLayout::layOutPortrait()
{
    setStacked(false);
    m_sideColumn->hide();
    m_primaryCard->setContent(nullptr);
    m_sideCard->setContent(nullptr);
    m_poiCard->setContent(nullptr);
    setStretchOf(m_primaryLayout, m_playerArea, 1);
    if (m_stage)
        unfixHeight(m_stage);

    // The subtitle widgets move between the placeholder and their section:
    // each leaves the one before entering the other.
    const bool hasSubtitles = portraitHasSubtitles();
    QWidget *subtitleWidget = shownWidget(SidePanel::subtitles, true);
    const bool placeholder = subtitleWidget && !hasSubtitles;
    m_placeholder->setBody(nullptr);
    m_placeholder->setHeaderTrailing(nullptr);
    for (SidePanel panel : kPortraitOrder) {
        PanelCollapsibleSection *section = m_sections[std::size_t(panel)];
        QWidget *body = panel == SidePanel::subtitles && placeholder ? nullptr : shownWidget(panel, true);
        section->setBody(body);
        section->setHeaderTrailing(body ? slot(panel).portraitHeader.data() : nullptr);
        m_portraitCards[std::size_t(panel)]->setVisible(body != nullptr);
    }
    if (placeholder) {
        m_placeholder->setBody(subtitleWidget);
        m_placeholder->setHeaderTrailing(slot(SidePanel::subtitles).portraitHeader.data());
    }
    m_placeholderCard->setVisible(placeholder);
    const bool hasPOIs = shownWidget(SidePanel::pointsOfInterest, true) != nullptr;
    if (hasSubtitles != m_hadSubtitles || hasPOIs != m_hadPOIs) {
        m_hadSubtitles = hasSubtitles;
        m_hadPOIs = hasPOIs;
        m_expansion.normalize(hasSubtitles, hasPOIs);
    }
    portraitSection(SidePanel::subtitles)->setCollapsible(true);
    portraitSection(SidePanel::pointsOfInterest)->setCollapsible(true);
    portraitSection(SidePanel::segments)->setCollapsible(hasSubtitles || hasPOIs);
    applyExpansion();

    bool anyShown = placeholder;
    for (SectionCard *card : m_portraitCards)
        anyShown = anyShown || !card->isHidden();
    m_besideWanted = anyShown;
    fitBeside();
}

int EditorLayout::besideWidth(int primaryWidth, int besideLeast, bool portrait, double contentWidth)
{
    // Before the editor has a size there is nothing to fit.
    const int room = usablePixels(contentWidth);
    if (room <= 0 || primaryWidth + besideLeast <= room)
        return primaryWidth;
    // The portrait panel holds every list: the picture's column gives it its least width.
    if (portrait)
        return std::max(0, room - besideLeast);
    return -1;
}

void EditorLayout::fitBeside()
{
    QWidget *beside = m_portrait ? m_portraitPanel : m_sideColumn;
    if (!m_besideWanted) {
        if (!m_portrait)
            setStacked(false);
        beside->hide();
        unfixWidth(m_primaryColumn);
        return;
    }
    const int wanted = m_portrait
        ? primaryColumnWidth(m_videoStore ? m_videoStore->containerWidth() : 0.0) + 2 * kColumnPadding
        : primaryColumnWidth(m_videoStore ? m_videoStore->landscapePrimaryWidth() : 0.0);
    // The panel's least width once its content has narrowed as far as it goes
    // (the side column's cards measured wherever they are).
    const int least = m_portrait ? beside->minimumSizeHint().width() : sideLeastWidth();
    const int primary = besideWidth(wanted, least, m_portrait, m_videoStore ? m_videoStore->contentWidth() : 0.0);
    if (!m_portrait) {
        // Too narrow for the side column beside the player: its cards go
        // under the list, where the window is tall enough for them.
        setStacked(primary < 0 && stackFits());
        if (m_stacked) {
            beside->hide();
            unfixWidth(m_primaryColumn);
            return;
        }
    }
    beside->setVisible(primary >= 0);
    if (primary >= 0)
        m_primaryColumn->setFixedWidth(primary);
    else
        unfixWidth(m_primaryColumn);
}

void EditorLayout::applyExpansion()
{
    portraitSection(SidePanel::subtitles)->setExpanded(m_expansion.subtitlesExpanded());
    portraitSection(SidePanel::pointsOfInterest)->setExpanded(m_expansion.poiExpanded());
    portraitSection(SidePanel::segments)->setExpanded(m_expansion.segmentsExpanded());
    bool anyOpen = false;
    for (SidePanel panel : kPortraitOrder) {
        SectionCard *card = m_portraitCards[std::size_t(panel)];
        const bool folded = portraitSection(panel)->isCollapsed();
        setFolded(card, folded);
        setStretchOf(m_portraitLayout, card, folded ? 0 : 1);
        anyOpen = anyOpen || (!card->isHidden() && !folded);
    }
    // With every shown section folded, they stay together at the top.
    m_portraitLayout->setStretch(m_portraitLayout->count() - 1, anyOpen ? 0 : 1);
}

void EditorLayout::requestExpansion(SidePanel panel, bool expanded)
{
    const bool hasSubtitles = portraitHasSubtitles();
    const bool hasPOIs = shownWidget(SidePanel::pointsOfInterest, true) != nullptr;
    switch (panel) {
    case SidePanel::subtitles:
        m_expansion.setSubtitlesExpanded(expanded, hasSubtitles, hasPOIs);
        break;
    case SidePanel::pointsOfInterest:
        m_expansion.setPoiExpanded(expanded, hasSubtitles, hasPOIs);
        break;
    case SidePanel::segments:
        m_expansion.setSegmentsExpanded(expanded, hasSubtitles, hasPOIs);
        break;
    }
    applyExpansion();
}

void EditorLayout::retitle()
{
    m_placeholder->setTitle(L10n::text(L10nKeys::Root::panelSubtitle));
    for (SidePanel panel : kPortraitOrder)
        m_sections[std::size_t(panel)]->setTitle(sectionTitle(panel));
}

void EditorLayout::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retitle();
}

void EditorLayout::reportSize()
{
    if (m_videoStore && isVisible())
        m_videoStore->updateContentSize(width(), height());
}

void EditorLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    reportSize();
}

bool EditorLayout::event(QEvent *event)
{
    // A panel whose content changed its least width may no longer fit beside the player.
    if (event->type() == QEvent::LayoutRequest && !m_relayingOut)
        fitBeside();
    return QWidget::event(event);
}

void EditorLayout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reportSize();
}
