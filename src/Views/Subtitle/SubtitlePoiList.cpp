/*
 * Shows the subtitle store's marks as a scrolling column of rows, either under a collapsible title
 * with a count or, without that header, with a placeholder when there are no marks. The form is
 * fixed at construction and decides which widgets exist. Rows don't alter the list themselves:
 * they pass their position to the store, whose change signals lead to rebuildRows. That replaces
 * all rows and ends in refresh, which sets the count and what is visible.
 */
#include "Views/Subtitle/SubtitlePoiList.h"

#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/StatusView.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Poi.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/LocalizationStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Views/Subtitle/SubtitlePoiRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kMinListHeight = 80;
} // namespace

// With a header m_title and m_badge are made and m_empty is not; without one it is the other way
// round. Other methods rely on this, by testing the pointers or m_showsHeader, before they touch
// these widgets.
SubtitlePoiList::SubtitlePoiList(SubtitlePanelEnvironment environment, bool showsHeader, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_showsHeader(showsHeader)
{
    setObjectName(QStringLiteral("subtitlePoiList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    if (m_showsHeader) {
        m_header = new QWidget(this);
        auto *row = new QHBoxLayout(m_header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        LandscapePanelStore *panels = m_env.landscapePanelStore;
        // Without a panel store there is nothing to hold a collapsed state, so the section counts
        // as expanded, as it does in refresh().
        m_title = new CollapsibleSectionTitle(L10n::text(L10nKeys::Root::panelPoi), !panels || panels->isPoiExpanded(),
                                              m_header);
        m_title->setFocusPolicy(Qt::NoFocus);
        // The click only toggles the store; the title's own state is set in refresh(), which
        // collapsedChanged calls.
        m_title->setAction([this](const auto &) {
            if (m_env.landscapePanelStore)
                m_env.landscapePanelStore->togglePoi();
        });
        m_badge = new Badge(QString(), QString(), Badge::Tone::neutral, m_header);
        row->addWidget(m_title);
        row->addWidget(m_badge);
        row->addStretch(1);
        column->addWidget(m_header);
    } else {
        StatusView::Config config;
        config.systemImage = QStringLiteral("star");
        config.title = L10n::text(L10nKeys::Poi::emptyTitle);
        config.message = L10n::text(L10nKeys::Poi::emptyMessage);
        config.tint = Palette::textSecondary();
        config.iconSize = 28;
        m_empty = new StatusView(std::move(config), this);
        column->addWidget(m_empty, 1);
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setMinimumHeight(kMinListHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget();
    m_rowsHost->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(4, 0, 4, 0);
    m_rowsLayout->setSpacing(4);
    // Takes up the spare height, so that a few rows stay at the top. rebuildRows() relies on it
    // being the last item of the layout.
    m_rowsLayout->addStretch(1);
    // The scroll area takes ownership of the host, which is why it was created without a parent.
    m_scroll->setWidget(m_rowsHost);
    column->addWidget(m_scroll, 1);

    if (SubtitleStore *store = m_env.subtitleStore) {
        connect(store, &SubtitleStore::subtitlePointsOfInterestChanged, this, &SubtitlePoiList::rebuildRows);
        // Marks are indices into the display list, so a changed document can alter what a row
        // shows even when the marks are the same.
        connect(store, &SubtitleStore::subtitleDocumentChanged, this, &SubtitlePoiList::rebuildRows);
    }
    if (LandscapePanelStore *panels = m_env.landscapePanelStore)
        connect(panels, &LandscapePanelStore::collapsedChanged, this, &SubtitlePoiList::refresh);
    // The list lives as long as the window: a language switch rewrites its texts in place.
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &SubtitlePoiList::retranslate);
    // Must come after all widgets are made, because it ends in refresh(), which uses them
    // unchecked.
    rebuildRows();
}

void SubtitlePoiList::retranslate()
{
    if (m_title)
        m_title->setTitle(L10n::text(L10nKeys::Root::panelPoi));
    if (m_empty) {
        // Starts from the present configuration, so that icon, size and tint are kept and only the
        // texts change.
        StatusView::Config config = m_empty->config();
        config.title = L10n::text(L10nKeys::Poi::emptyTitle);
        config.message = L10n::text(L10nKeys::Poi::emptyMessage);
        m_empty->setConfig(std::move(config));
    }
    rebuildRows(); // the rows' help texts
}

void SubtitlePoiList::rebuildRows()
{
    // A row's own remove button leads here: the old rows go once the click is
    // over, and say nothing more meanwhile.
    for (SubtitlePoiRow *row : std::as_const(m_rows)) {
        row->disconnect(this);
        row->hide();
        // Taken out at once, not when the row is deleted, so that only the stretch is left when
        // the new rows are inserted.
        m_rowsLayout->removeWidget(row);
        row->deleteLater();
    }
    m_rows.clear();
    SubtitleStore *store = m_env.subtitleStore;
    const QList<qint64> marks = store ? store->subtitlePointsOfInterest() : QList<qint64>{};
    // `p` is the place among the marks, `cue` the index of the marked item. Without a store
    // `marks` is empty, so the body may use `store` unchecked.
    for (int p = 0; p < marks.size(); ++p) {
        const qint64 cue = marks[p];
        // Stays null for an index outside the display list; the row is made all the same, so rows
        // and marks keep the same positions. With marks 4 and 9 and six items, the first row gets
        // item 4 and the second gets null.
        const SubtitleItem *item = nullptr;
        if (cue >= 0 && std::size_t(cue) < store->displayList().size())
            item = &store->displayList()[std::size_t(cue)];
        auto *row = new SubtitlePoiRow(p, item, m_rowsHost);
        // The row hands back its position among the marks, not the cue index, and that is what the
        // store is given here and in the removal below.
        connect(row, &SubtitlePoiRow::activated, this, [this](int position) {
            if (m_env.subtitleStore)
                m_env.subtitleStore->goToSubtitlePointOfInterest(position);
        });
        connect(row, &SubtitlePoiRow::removeRequested, this, [this](int position) {
            if (m_env.subtitleStore)
                m_env.subtitleStore->removeSubtitlePointOfInterest(position);
        });
        // Before the closing stretch.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
    }
    refresh();
}

void SubtitlePoiList::refresh()
{
    SubtitleStore *store = m_env.subtitleStore;
    const qsizetype count = store ? store->subtitlePointsOfInterest().size() : 0;
    const bool any = count > 0;
    if (m_showsHeader) {
        // With three marks and the section collapsed, the header shows "3" and the rows are
        // hidden; with no marks the header goes too.
        const bool expanded = !m_env.landscapePanelStore || m_env.landscapePanelStore->isPoiExpanded();
        m_title->setExpanded(expanded);
        m_badge->setText(QString::number(count));
        m_header->setVisible(any);
        m_scroll->setVisible(any && expanded);
    } else {
        m_empty->setVisible(!any);
        m_scroll->setVisible(any);
    }
    // Both size hints depend on whether the header is hidden, so the parent layout has to ask for
    // them again.
    updateGeometry();
}

QSize SubtitlePoiList::sizeHint() const
{
    // With its header and nothing to list, the view is not there at all.
    if (m_showsHeader && m_header->isHidden())
        return {0, 0};
    return QWidget::sizeHint();
}

// Follows the same condition as sizeHint(), so that a parent layout may shrink the view to nothing
// when there are no marks.
QSize SubtitlePoiList::minimumSizeHint() const
{
    if (m_showsHeader && m_header->isHidden())
        return {0, 0};
    return QWidget::minimumSizeHint();
}

void SubtitlePoiList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tint was stored as a colour when the configuration was made, so it is read from the
    // palette again after a theme change.
    if (m_empty && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        StatusView::Config config = m_empty->config();
        config.tint = Palette::textSecondary();
        m_empty->setConfig(std::move(config));
    }
}
