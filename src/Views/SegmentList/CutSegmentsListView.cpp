/*
 * Shows the controller's segments as a painted list in which even rows are segments and odd rows
 * are the seams between them. Pointer moves, scrolling and resizing settle on a hovered row, and
 * from it refreshOverlays places one row overlay and one seam overlay and reports seam hover to
 * the controller. Signals from the controller, its model and the stores lead back into the refresh
 * methods, so commands change shared state first and the view follows. Animators feed highlight
 * amounts to the delegate through applyAnimations. Dialogs open and close to match the
 * controller's state, and their results go back to it.
 */
#include "Views/SegmentList/CutSegmentsListView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/StatusView.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/LocalizedDomain.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Segment/SegmentListModel.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/SegmentList/CutSegmentsAvailableStats.h"
#include "Views/SegmentList/CutSegmentsCutPointBadge.h"
#include "Views/SegmentList/CutSegmentsHeaderActions.h"
#include "Views/SegmentList/SegmentListDelegate.h"
#include "Views/SegmentList/SegmentRowOverlay.h"
#include "Views/SegmentList/SegmentSeamOverlay.h"

#include <QCoroTask>
#include <QCursor>
#include <QEvent>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace Keys = L10nKeys::SegmentList;


// The environment is moved into m_env, so the body reads only the member. Widgets, overlays and
// animators are all created before the three calls at the end, because refreshContent reaches the
// overlays, the delegate and the animators through clearHover.
CutSegmentsListView::CutSegmentsListView(SegmentListEnvironment environment, Options options, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_options(options)
{
    SegmentListController *c = m_env.controller;
    CutPointStore *cuts = c->cutPointStore();
    // Holds only while the panel is unfolded; refreshContent drops it to 0 when the panel folds.
    setMinimumHeight(120);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    buildHeader();
    column->addWidget(m_header);
    m_header->setVisible(m_options.showsHeader);

    m_content = new QStackedWidget(this);
    m_list = new QListView(m_content);
    m_list->setModel(c->model());
    m_delegate = new SegmentListDelegate(c->model(), this);
    // The export check is passed as a function, not a value, so it reflects whether the controller
    // has a requester at the moment it is called.
    m_delegate->setContext({m_env.configStore, m_env.presetStore, [c] { return c->exportRequester() != nullptr; }});
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(false);
    // Makes the scroll bar count pixels instead of items, which lets m_scroll glide between two
    // values smoothly.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    // One row whole at the least: a short window shrinks the list, never
    // pushes its end out of the card, so that scrolling reaches every row.
    m_list->setMinimumHeight(SegmentListDelegate::compactRowHeight);
    // Without tracking, move events arrive only while a button is held down, and plain hovering
    // would go unnoticed.
    m_list->viewport()->setMouseTracking(true);
    // Mouse events over the rows go to the viewport, not to this panel, so eventFilter picks them
    // up there.
    m_list->viewport()->installEventFilter(this);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

    m_empty = new StatusView(m_content);
    m_content->addWidget(m_list);
    m_content->addWidget(m_empty);
    column->addWidget(m_content, 1);

    // Both overlays are children of the viewport, so the rectangles from visualRect can be used as
    // their geometry without mapping.
    m_rowOverlay = new SegmentRowOverlay(m_env, m_delegate, m_list->viewport());
    m_rowOverlay->hide();
    m_seamOverlay = new SegmentSeamOverlay(m_env, m_list->viewport());
    m_seamOverlay->hide();
    // While the seam's live controls ease in, the delegate needs the same amount for what it
    // paints beneath them, hence the repaint at every step.
    connect(m_seamOverlay, &SegmentSeamOverlay::shownAmountChanged, this, [this](double amount) {
        m_delegate->setSeamOverlayAmount(amount);
        m_list->viewport()->update();
    });

    // Hover highlights and merge tints ease in and out; follow scrolling glides.
    m_hoverIn = new MotionAnimator(this);
    // Fading in and fading out have separate animators, so the row just left can dim while the
    // next one lights up.
    m_hoverOut = new MotionAnimator(this);
    m_mergeIn = new MotionAnimator(this);
    // Rests at 1, fully shown; a new preview sets it to 0 and runs it up again.
    m_mergeIn->jumpTo(1);
    m_mergeOut = new MotionAnimator(this);
    m_seamOut = new MotionAnimator(this);
    for (MotionAnimator *a : {m_hoverIn, m_hoverOut, m_mergeIn, m_mergeOut, m_seamOut})
        connect(a, &MotionAnimator::valueChanged, this, &CutSegmentsListView::applyAnimations);
    m_scroll = new QVariantAnimation(this);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_list->verticalScrollBar()->setValue(v.toInt()); });
    // Starts the merge tint when a preview begins and fades it when the preview ends. Comparing
    // with the last interaction keeps a repeated signal for the same preview from restarting the
    // tint, while a preview on another seam starts again from 0.
    connect(c, &SegmentListController::seamInteractionChanged, this, [this, c] {
        const std::optional<SegmentSeamInteraction> now = c->seamInteraction();
        const bool previewing = now && now->preview;
        if (previewing && now != m_lastInteraction) {
            m_fadingMerge.reset();
            m_mergeOut->jumpTo(0);
            m_mergeIn->jumpTo(0);
            m_mergeIn->animateTo(1, Motion::highlight());
        } else if (!previewing && m_lastInteraction && m_lastInteraction->preview) {
            // The preview ended without a merge: its marks fade out.
            m_fadingMerge = m_lastInteraction;
            // Continues from the strength reached so far: a preview that ends with its tint at 0.4
            // fades from 0.4 to 0 and does not flash to full first.
            m_mergeOut->jumpTo(m_mergeIn->value());
            m_mergeOut->animateTo(0, Motion::highlight());
        }
        // Only previews are remembered. A plain hover is stored as none, so later signals without
        // a preview do not start the fade a second time.
        m_lastInteraction = previewing ? now : std::nullopt;
        applyAnimations();
    });
    // Rows came or went: a fading preview no longer points at the rows it marked.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        // Connected before refreshContent is, and Qt runs slots in connection order, so the old
        // fades are dropped before the overlays are placed for the new rows.
        connect(c->model(), signal, this, [this] {
            m_fadingMerge.reset();
            m_mergeOut->jumpTo(0);
            m_seamOut->jumpTo(0);
            m_fadingSeamRow = -1;
        });
    }

    SegmentListModel *model = c->model();
    // Inserting, removing or resetting rows can take the list to or from empty, so these choose
    // the page again. A data change keeps the row count and needs only the overlays brought up to
    // date.
    connect(model, &QAbstractItemModel::rowsInserted, this, &CutSegmentsListView::refreshContent);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CutSegmentsListView::refreshContent);
    connect(model, &QAbstractItemModel::modelReset, this, &CutSegmentsListView::refreshContent);
    connect(model, &QAbstractItemModel::dataChanged, this, &CutSegmentsListView::refreshOverlays);
    // Scrolling moves rows under a pointer that stays still and sends no move event, so the
    // hovered row is worked out from the cursor's position.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        hoverAt(m_list->viewport()->mapFromGlobal(QCursor::pos()));
    });

    connect(cuts, &CutPointStore::cutPointsChanged, this, &CutSegmentsListView::refreshHeader);
    connect(cuts, &CutPointStore::segmentsChanged, this, &CutSegmentsListView::refreshHeader);
    connect(c, &SegmentListController::exportAvailabilityChanged, this, &CutSegmentsListView::refreshHeader);
    if (m_env.videoStore) {
        connect(m_env.videoStore, &VideoStore::videoPathChanged, this, &CutSegmentsListView::refreshHeader);
        // The segments span the video: a duration that arrives (or changes)
        // after the cut points were read changes them without any cut-point edit.
        connect(m_env.videoStore, &VideoStore::durationChanged, this, [this] {
            m_env.controller->model()->refresh();
            refreshHeader();
        });
    }
    if (m_env.presetStore) {
        connect(m_env.presetStore, &UserPresetStore::presetsChanged, this, &CutSegmentsListView::refreshHeader);
        // The export labels name presets.
        connect(m_env.presetStore, &UserPresetStore::presetsChanged, this, &CutSegmentsListView::refreshOverlays);
    }
    if (m_env.configStore)
        connect(m_env.configStore, &ConfigStore::segmentGroupsChanged, this, &CutSegmentsListView::refreshOverlays);
    if (m_env.landscapePanelStore)
        connect(m_env.landscapePanelStore, &LandscapePanelStore::collapsedChanged, this,
                &CutSegmentsListView::refreshContent);

    connect(c, &SegmentListController::renameChanged, this, &CutSegmentsListView::refreshOverlays);
    // These three handlers take no argument from their signals. Each reads the controller's
    // present state and opens its dialog when there is something to show, or closes it when there
    // is not.
    connect(c, &SegmentListController::confirmingDeleteChanged, this, &CutSegmentsListView::showMergeDialog);
    connect(c, &SegmentListController::exportErrorChanged, this, &CutSegmentsListView::showErrorAlert);
    connect(c, &SegmentListController::customParamsTargetChanged, this, &CutSegmentsListView::showCustomParamsSheet);
    connect(c, &SegmentListController::scrollToSegmentRequested, this, &CutSegmentsListView::scrollToSegment);

    arrangeHeader();
    refreshHeader();
    refreshContent();
}

CutSegmentsListView::~CutSegmentsListView() = default;

// ---------------------------------------------------------------- header

void CutSegmentsListView::buildHeader()
{
    // Creates the header's widgets once and leaves both rows empty; arrangeHeader must run
    // afterwards to put the widgets into them.
    SegmentListController *c = m_env.controller;
    m_header = new QWidget(this);
    m_headerRows = new QVBoxLayout(m_header);
    m_headerRows->setContentsMargins(0, 0, 0, 0);
    m_headerRows->setSpacing(2);
    m_firstRow = new QHBoxLayout;
    m_firstRow->setSpacing(8);
    m_secondRow = new QHBoxLayout;
    m_secondRow->setSpacing(8);
    m_headerRows->addLayout(m_firstRow);
    m_headerRows->addLayout(m_secondRow);

    // Both titles exist; which one shows follows whether the panel folds.
    if (LandscapePanelStore *panels = m_env.landscapePanelStore) {
        m_collapsibleTitle = new CollapsibleSectionTitle(L10n::text(L10nKeys::Root::panelSegmentList),
                                                         panels->isPrimaryExpanded(), m_header);
        // The click changes only the store. Its collapsedChanged signal then runs refreshContent,
        // which folds the list and updates this title, so panels sharing the store stay in step.
        m_collapsibleTitle->setAction([panels](const auto &) { panels->togglePrimary(); });
    }
    m_title = new QLabel(L10n::text(L10nKeys::Root::panelSegmentList), m_header);
    m_title->setFont(Typography::title());

    m_stats = new CutSegmentsAvailableStats(c->cutPointStore(), m_env.presetStore, m_header);
    // The badge sits beside the statistics in the compact form and before the
    // actions in the wide form; the list places it itself in both.
    m_badge = new CutSegmentsCutPointBadge(c->cutPointStore(), m_header);
    m_actions = new CutSegmentsHeaderActions(m_env, false, m_header);
}

// Sorts the same widgets into one row (wide) or two (compact). It can be called repeatedly, since
// it empties both rows before filling them.
void CutSegmentsListView::arrangeHeader()
{
    // Folding also needs the collapsible title, which exists only when there is a landscape panel
    // store; without one the plain label is used whatever the option says.
    const bool folds = m_options.isCollapsible && m_collapsibleTitle;
    QWidget *title = folds ? static_cast<QWidget *>(m_collapsibleTitle) : m_title;
    m_title->setVisible(!folds);
    if (m_collapsibleTitle)
        m_collapsibleTitle->setVisible(folds);
    for (QBoxLayout *row : {m_firstRow, m_secondRow}) {
        // Deleting a layout item leaves its widget alone, as m_header owns the widgets. The
        // stretches go with their items; otherwise one more would pile up at each change of form.
        while (QLayoutItem *item = row->takeAt(0))
            delete item;
    }
    if (!m_compact) {
        m_firstRow->addWidget(title);
        m_firstRow->addWidget(m_stats);
        m_firstRow->addStretch(1);
        m_firstRow->addWidget(m_badge);
        m_firstRow->addWidget(m_actions);
    } else {
        m_firstRow->addWidget(title);
        m_firstRow->addStretch(1);
        m_firstRow->addWidget(m_actions);
        m_secondRow->addWidget(m_stats);
        m_secondRow->addWidget(m_badge);
        m_secondRow->addStretch(1);
    }
}

void CutSegmentsListView::refreshHeader()
{
    m_stats->refresh();
    m_badge->refresh();
    m_actions->refresh();
}

// Beyond swapping the title, this must refresh the content: a panel folded in the store has its
// list hidden or shown again depending on this option.
void CutSegmentsListView::setCollapsible(bool collapsible)
{
    if (collapsible == m_options.isCollapsible)
        return;
    m_options.isCollapsible = collapsible;
    arrangeHeader();
    refreshContent();
}

AppButton *CutSegmentsListView::batchButton() const
{
    return m_actions->batchButton();
}

QToolButton *CutSegmentsListView::moreButton() const
{
    return m_actions->moreButton();
}

QAction *CutSegmentsListView::extractAudioAction() const
{
    return m_actions->extractAudioAction();
}

QAction *CutSegmentsListView::clearAllAction() const
{
    return m_actions->clearAllAction();
}

QMessageBox *CutSegmentsListView::clearAllDialog() const
{
    return m_actions->clearAllDialog();
}

QLabel *CutSegmentsListView::statsLabel() const
{
    return m_stats->summaryLabel();
}

// ---------------------------------------------------------------- content

void CutSegmentsListView::setCompact(bool compact)
{
    // Called on every resize, so the relayout below runs only when the width crosses the limit.
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_delegate->setCompact(compact);
    arrangeHeader();
    // The list keeps the item sizes it has measured, so it must ask the delegate again once the
    // form changes. Rows then shift under the pointer, and the hover is cleared.
    m_list->doItemsLayout();
    clearHover();
}

// Chooses between folded, empty and filled, and ends by clearing the hover, because the row
// numbers it refers to may have changed.
void CutSegmentsListView::refreshContent()
{
    SegmentListController *c = m_env.controller;
    // All four conditions are needed: a panel without its own header never folds here, since it
    // would have no title left to unfold it with.
    const bool collapsed = m_options.showsHeader && m_options.isCollapsible && m_env.landscapePanelStore
        && !m_env.landscapePanelStore->isPrimaryExpanded();
    if (m_collapsibleTitle && m_env.landscapePanelStore)
        m_collapsibleTitle->setExpanded(m_env.landscapePanelStore->isPrimaryExpanded());
    m_content->setVisible(!collapsed);
    // Folded, the panel is its header alone.
    setMinimumHeight(collapsed ? 0 : 120);

    if (c->model()->segmentCount() == 0) {
        CutPointStore *cuts = c->cutPointStore();
        StatusView::Config config;
        config.systemImage = QStringLiteral("scissors");
        config.title = L10n::text(Keys::emptyTitle);
        config.message = L10n::text(Keys::emptyMessage);
        config.actionTitle = L10n::text(Keys::emptyAction);
        // Captures the store and not the panel; the new cut point comes back through the model's
        // signals, which switch the page to the list.
        config.action = [cuts] { cuts->addCutPoint(); };
        config.iconSize = 28;
        m_empty->setConfig(config);
        m_content->setCurrentWidget(m_empty);
    } else {
        m_content->setCurrentWidget(m_list);
    }
    clearHover();
}

void CutSegmentsListView::hoverAt(const QPoint &viewportPos)
{
    // The scroll handler passes the cursor's position wherever it is on the desktop, so a point
    // outside the viewport counts as no hover.
    if (!m_list->viewport()->rect().contains(viewportPos)) {
        clearHover();
        return;
    }
    const QModelIndex index = m_list->indexAt(viewportPos);
    // Below the last row there is no valid index, which gives -1.
    setHoverRow(index.isValid() ? index.row() : -1);
    // Runs even if the row is unchanged, because scrolling may have moved that row and its overlay
    // has to follow.
    refreshOverlays();
}

void CutSegmentsListView::clearHover()
{
    setHoverRow(-1);
    refreshOverlays();
}

// Records the hovered row and crossfades the highlight. Going from row 2 over seam row 3 to row 4,
// row 2 starts to fade on reaching 3 and row 4 lights up on reaching 4.
void CutSegmentsListView::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    const int previous = m_hoverRow;
    m_hoverRow = row;
    // Only rows light up; the seams have their own overlay.
    const int lit = row >= 0 && row % 2 == 0 ? row : -1;
    // Going from a seam to empty space leaves the lit row at -1, so no fade is restarted.
    if (lit == m_litRow)
        return;
    if (m_litRow >= 0) {
        // The old row and its present strength must be taken over before m_litRow changes and
        // m_hoverIn returns to 0 below. A row left at 0.3 then fades from 0.3.
        m_fadingRow = m_litRow;
        m_hoverOut->jumpTo(m_hoverIn->value());
        m_hoverOut->animateTo(0, Motion::highlight());
    }
    m_litRow = lit;
    m_hoverIn->jumpTo(0);
    if (lit >= 0)
        m_hoverIn->animateTo(1, Motion::highlight());
    Q_UNUSED(previous);
    applyAnimations();
}

// All five animators end here. Passing every amount each time means the delegate never mixes new
// values with old ones, whichever animator moved.
void CutSegmentsListView::applyAnimations()
{
    m_delegate->setHover(m_litRow, m_hoverIn->value(), m_fadingRow, m_hoverOut->value());
    m_delegate->setMergeAmount(m_mergeIn->value());
    m_delegate->setFadingMerge(m_fadingMerge, m_mergeOut->value());
    m_delegate->setFadingSeam(m_fadingSeamRow, m_seamOut->value());
    m_list->viewport()->update();
}

// Brings both overlays, the controller's seam hover and the delegate's covered rows into line with
// the hovered row, keyboard focus and renaming. It may be called at any time after construction,
// also when nothing has changed.
void CutSegmentsListView::refreshOverlays()
{
    SegmentListController *c = m_env.controller;
    const int items = c->model()->rowCount();
    // Rows may have been removed since the pointer last moved, so a row past the end is forgotten.
    if (m_hoverRow >= items)
        m_hoverRow = -1;

    // The seam: the one under the pointer, or the one whose button has focus.
    int seamRow = -1;
    if (m_hoverRow >= 0 && m_hoverRow % 2 == 1)
        seamRow = m_hoverRow;
    else if (m_seamOverlay->isVisible() && m_seamOverlay->hasFocusWithin())
        seamRow = SegmentListModel::rowOfSeam(m_seamOverlay->cutPointIndex());
    // A focused overlay may still name a seam that no longer exists.
    if (seamRow >= items)
        seamRow = -1;
    // Read before placeSeamOverlay runs, because that call changes the very overlay this looks at.
    const int oldSeam = m_seamOverlay->isVisible() ? m_seamOverlay->cutPointIndex() : -1;
    // Integer division turns a row into its seam: row 1 is seam 0 and row 5 is seam 2.
    const int newSeam = seamRow >= 0 ? seamRow / 2 : -1;
    // The seam being left is reported before the one being entered, so the controller does not
    // receive the end of the old hover after the start of the new.
    if (oldSeam != newSeam && oldSeam >= 0)
        c->handleSeamHover(oldSeam, false);
    // Skipped when the controller already holds an interaction for this seam, so moving the
    // pointer within it does not report the hover again.
    if (newSeam >= 0 && (!c->seamInteraction() || c->seamInteraction()->seamIndex != newSeam))
        c->handleSeamHover(newSeam, true);
    placeSeamOverlay(seamRow);

    // The row: the one being renamed wins over the one under the pointer.
    int row = -1;
    if (const std::optional<int> renaming = c->renamingSegmentId(); renaming && *renaming < c->model()->segmentCount())
        row = SegmentListModel::rowOfSegment(*renaming);
    else if (m_hoverRow >= 0 && m_hoverRow % 2 == 0)
        row = m_hoverRow;
    placeRowOverlay(row);
    if (row != m_litRow && m_litRow >= 0 && m_hoverRow != m_litRow)
        setHoverRow(m_hoverRow);
    // The row counts as covered only if its overlay was really shown; a row scrolled out of view
    // is passed as -1.
    m_delegate->setOverlayRows(m_rowOverlay->isVisible() ? row : -1, seamRow);
    m_list->viewport()->update();
}

void CutSegmentsListView::placeRowOverlay(int row)
{
    // Row -1 gives a null rectangle, which is invalid and leads to the hide below.
    const QRect rect = row >= 0 ? m_list->visualRect(m_env.controller->model()->index(row)) : QRect();
    // A row being renamed keeps its claim on the overlay while it is scrolled away, so the overlay
    // is hidden until the row is back in view.
    if (!rect.isValid() || !rect.intersects(m_list->viewport()->rect())) {
        m_rowOverlay->hide();
        return;
    }
    // The last argument is false when renaming alone, and not the pointer, brought the overlay
    // here.
    m_rowOverlay->showItem(m_env.controller->model()->item(row), rect.adjusted(0, 0, -1, 0), m_compact,
                           row == m_hoverRow);
}

void CutSegmentsListView::placeSeamOverlay(int row)
{
    const QRect rect = row >= 0 ? m_list->visualRect(m_env.controller->model()->index(row)) : QRect();
    // Taken before the overlay moves or hides, as it tells which seam the controls are leaving.
    const int shownRow = m_seamOverlay->isVisible() ? SegmentListModel::rowOfSeam(m_seamOverlay->cutPointIndex()) : -1;
    if (shownRow >= 0 && shownRow != row) {
        // The buttons leave; the time and the delete symbol come back eased.
        m_fadingSeamRow = shownRow;
        // Starts from the overlay's current amount, so controls that were only half shown do not
        // jump to full before they fade.
        m_seamOut->jumpTo(m_seamOverlay->shownAmount());
        m_seamOut->animateTo(0, Motion::highlight());
    }
    if (!rect.isValid()) {
        m_seamOverlay->hide();
        return;
    }
    const SegmentListModel::Item item = m_env.controller->model()->item(row);
    // Passes the cut's time and the length the two neighbours would have together: 4 s before the
    // seam and 6 s after it give 10 s.
    m_seamOverlay->showSeam(row / 2, rect, item.previous.end, item.previous.duration + item.segment.duration, m_compact,
                            item.seamPreview);
}

void CutSegmentsListView::scrollToSegment(int segmentId)
{
    // The same edit that moves the playhead into another segment may just have
    // inserted rows, which the list lays out on its next turn: scroll after that.
    const bool queued = m_pendingScroll.has_value();
    // The latest request wins. If segments 3 and 5 are asked for in the same turn, one timer is
    // started and only 5 is scrolled to.
    m_pendingScroll = segmentId;
    if (!queued)
        QTimer::singleShot(0, this, &CutSegmentsListView::performPendingScroll);
}

void CutSegmentsListView::performPendingScroll()
{
    // Emptied before anything else, so that a request arriving from here on starts a timer of its
    // own.
    const std::optional<int> pending = std::exchange(m_pendingScroll, std::nullopt);
    if (!pending)
        return;
    const int segmentId = *pending;
    // The id was stored a turn ago and its segment may be gone by now. A panel that is not on
    // screen drops the request instead of keeping it for later.
    if (!isOnScreen() || segmentId < 0 || segmentId >= m_env.controller->model()->segmentCount())
        return;
    // Where a centring scroll would go, reached with the highlight animation
    // (at once under reduce motion).
    QScrollBar *bar = m_list->verticalScrollBar();
    const int from = bar->value();
    // A glide still running would go on writing its own values to the scroll bar.
    m_scroll->stop();
    // Jumps to the target only to learn its position, which is then undone. From 100 with the
    // target at 400, the bar reads 400, is set back to 100 and glides to 400 before the jump is
    // painted.
    m_list->scrollTo(m_env.controller->model()->index(SegmentListModel::rowOfSegment(segmentId)),
                     QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    const std::optional<MotionAnimation> animation = MotionSupport::resolve(Motion::highlight());
    // Without an animation the list is already where it should be, since the jump has not been
    // undone yet.
    if (!animation || from == to)
        return;
    bar->setValue(from);
    m_scroll->setStartValue(from);
    m_scroll->setEndValue(to);
    m_scroll->setDuration(animation->durationMs());
    m_scroll->setEasingCurve(animation->curve);
    m_scroll->start();
}

bool CutSegmentsListView::isOnScreen() const
{
    return isVisible() && window()->isVisible();
}

// ---------------------------------------------------------------- dialogs

void CutSegmentsListView::showMergeDialog()
{
    SegmentListController *c = m_env.controller;
    const auto &confirmation = c->confirmingDelete();
    // No pending confirmation means the question was settled or withdrawn, perhaps elsewhere, so a
    // box still open is closed.
    if (!confirmation) {
        if (m_mergeDialog)
            m_mergeDialog->close();
        return;
    }
    // The guarded pointer becomes null when the box deletes itself, so a box blocks a second one
    // only while it exists.
    if (!isOnScreen() || m_mergeDialog)
        return;
    auto *box = new QMessageBox(QMessageBox::NoIcon, L10n::text(Keys::deleteConfirmTitle), confirmation->message(),
                                QMessageBox::NoButton, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton *remove = box->addButton(L10n::text(Keys::deleteButton), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(L10n::text(L10nKeys::Common::cancel), QMessageBox::RejectRole);
    // Pressing Enter straight away therefore keeps the segments as they are.
    box->setDefaultButton(cancel);
    // Decided when the box finishes: its own handling of the click runs first.
    connect(box, &QMessageBox::finished, c, [c, box, remove] {
        // Anything but the delete button, Escape included, cancels. The controller is the
        // receiver, so the answer arrives even if this panel is gone by then.
        if (box->clickedButton() == remove)
            c->confirmMerge();
        else
            c->cancelMerge();
    });
    m_mergeDialog = box;
    // Returns at once without a nested event loop; the answer comes through finished.
    box->open();
}

void CutSegmentsListView::showErrorAlert()
{
    SegmentListController *c = m_env.controller;
    const std::optional<QString> error = c->exportError();
    if (!error) {
        if (m_errorAlert)
            m_errorAlert->close();
        return;
    }
    if (!isOnScreen() || m_errorAlert)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, L10n::text(Keys::errorTitle), *error, QMessageBox::NoButton,
                                window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->addButton(L10n::text(Keys::confirm), QMessageBox::RejectRole);
    // However the alert is closed, the error is cleared, so the next one can be shown.
    connect(box, &QMessageBox::finished, c, &SegmentListController::clearExportError);
    m_errorAlert = box;
    box->open();
}

void CutSegmentsListView::showCustomParamsSheet()
{
    SegmentListController *c = m_env.controller;
    const std::optional<int> target = c->customParamsTarget();
    if (!target) {
        if (m_sheet)
            m_sheet->close();
        return;
    }
    if (!isOnScreen() || m_sheet)
        return;
    // Copied because the callbacks run later, when the controller's target may have changed or
    // been cleared; they still apply to the segment the sheet was opened for.
    const int id = *target;
    ExportParamsSheet::Input input;
    input.videoInfo = m_env.videoStore ? m_env.videoStore->videoInfo() : std::nullopt;
    input.defaultValues = c->customParamsDefaults(id);
    input.estimatedDuration = c->segmentDuration(id);
    input.mode = ExportParamsSheet::Mode::segmentCustom;
    ExportParamsSheet::Callbacks callbacks;
    callbacks.onConfirm = [c, id](const SegmentExportSettings &settings) { c->applyCustomParams(id, settings); };
    // Without a preset store there is nowhere to save to, so this callback stays unset.
    if (m_env.presetStore) {
        callbacks.onSavePresetAndApply = [c, id](const QString &name, const SegmentExportSettings &settings) {
            // Saving is a coroutine; the controller serves as its context and the success flag is
            // not used here.
            QCoro::connect(c->savePresetAndApply(id, name, settings), c, [](bool) {});
        };
    }
    auto *sheet = new ExportParamsSheet(input, callbacks, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Runs on confirming as well as on cancelling, so the target is cleared and the sheet can be
    // opened again.
    connect(sheet, &QDialog::finished, c, [c] { c->closeCustomParams(); });
    m_sheet = sheet;
    sheet->open();
}

// ---------------------------------------------------------------- events

void CutSegmentsListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 719 is compact and 720 is wide.
    setCompact(width() < wideFormMinimumWidth);
    // Needed even if the form stays the same, since the items change width with the panel.
    refreshOverlays();
}

void CutSegmentsListView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden panel gets no further pointer events, so the seam hover is ended here; otherwise
    // the controller would keep it.
    clearHover();
    // The panel went away (not just the window minimised): nothing open
    // survives to its next showing.
    if (!event->spontaneous())
        m_env.controller->resetViewState();
}

bool CutSegmentsListView::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes: the event is passed on to the base class, so the list still handles its own
    // scrolling and layout.
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            hoverAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        // Moving onto an overlay does not count as leaving, because the overlays are children of
        // the viewport.
        case QEvent::Leave:
            clearHover();
            break;
        case QEvent::Resize:
            refreshOverlays();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CutSegmentsListView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshHeader();
    if (event->type() == QEvent::LanguageChange) {
        // Widgets keep the text they were given, so a language change has to set it again;
        // refreshContent does the same for the empty page.
        if (m_title)
            m_title->setText(L10n::text(L10nKeys::Root::panelSegmentList));
        if (m_collapsibleTitle)
            m_collapsibleTitle->setTitle(L10n::text(L10nKeys::Root::panelSegmentList));
        refreshHeader();
        refreshContent();
        m_list->viewport()->update();
    }
}
