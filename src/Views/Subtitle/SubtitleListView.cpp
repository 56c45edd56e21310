/*
 * Shows a video's subtitles as a searchable list of painted rows, or a guidance page when there is
 * nothing to list. Store signals lead to refresh, which first picks the state and then rebuilds
 * the rows; rebuildRows compares its inputs with the last ones and does nothing if they are equal.
 * The header chooses between one and two lines by its width, and folding leaves only the header.
 * Mouse input is read by an event filter on the list's viewport, which tells clicks, which move
 * the playhead or toggle the star, from drags and double clicks, which select text in a temporary
 * field.
 */
#include "Views/Subtitle/SubtitleListView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/SubtitleActions.h"
#include "Localization/L10nKeys/SubtitleInfo.h"
#include "Localization/L10nKeys/SubtitleList.h"
#include "Localization/LocalizationStore.h"
#include "Models/LocalizedDomain.h"
#include "Models/Subtitle/SubtitleItem.h"
#include "Models/Subtitle/SubtitleSearchIndex.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Subtitle/SubtitleUICommands.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleGuidanceRow.h"
#include "Views/Subtitle/SubtitleInfoPopover.h"
#include "Views/Subtitle/SubtitleRowDelegate.h"
#include "Views/Subtitle/SubtitleRowsModel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

// The child widgets, model and delegate are made before the stores are connected and before the
// closing refresh(), because refreshState and rebuildRows use them unchecked. Only the header is
// optional, so its members may stay null and are tested where needed.
SubtitleListView::SubtitleListView(SubtitlePanelEnvironment environment, Options options, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_options(options)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (m_options.showsHeader)
        buildHeader(layout);

    m_search = new AppTextField(L10n::text(L10nKeys::SubtitleList::searchPlaceholder), AppTextField::Kind::search,
                                AppTextField::Size::regular, this);
    m_search->setLeadingSymbol(QStringLiteral("magnifyingglass"));
    // Typed into once clicked; otherwise the window's first focus would land
    // here and the player's Space would type blanks into the search.
    m_search->setTakesTabFocus(false);
    auto *searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(8, 0, 8, 0);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    m_pastEndNote = new QLabel(this);
    m_pastEndNote->setObjectName(QStringLiteral("subtitlePastEndNote"));
    m_pastEndNote->setTextFormat(Qt::PlainText);
    m_pastEndNote->setWordWrap(true);
    m_pastEndNote->setFont(Typography::caption());
    m_pastEndNote->setContentsMargins(10, 0, 10, 0);
    m_pastEndNote->hide();
    layout->addWidget(m_pastEndNote);
    connect(m_search, &AppTextField::textChanged, this, &SubtitleListView::searchEdited);
    // Clearing the flag makes followHighlight pass over one highlight change, so the list does not
    // scroll away from the search result at once.
    connect(m_search, &AppTextField::submitted, this, [this] {
        if (m_env.subtitleStore)
            m_env.subtitleStore->setSubtitleSkip(false);
    });

    m_stack = new QStackedWidget(this);
    m_stack->setMinimumHeight(120);
    m_statusScroll = new QScrollArea(m_stack);
    m_statusScroll->setWidgetResizable(true);
    m_statusScroll->setFrameShape(QFrame::NoFrame);
    m_statusScroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_statusScroll);

    m_model = new SubtitleRowsModel(this);
    m_delegate = new SubtitleRowDelegate(m_env.subtitleStore, this);
    m_list = new QListView(m_stack);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // A long document's rows take their measured heights once they are known.
    connect(m_delegate, &SubtitleRowDelegate::heightsMeasured, m_list, &QListView::doItemsLayout);
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows differ in height with their text, so the view must ask the delegate for each one.
    m_list->setUniformItemSizes(false);
    // Lays rows out in portions and returns to the event loop between them: 1,000 rows take five
    // portions of 200, and the window keeps responding meanwhile.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    m_list->setSpacing(1);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicks mean seeking or starring, handled in eventFilter, so the view's own selection is off.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves would arrive only while a button is held and the hover mark would
    // not follow the pointer.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    // The viewport receives the mouse events of a scroll area, so the filter goes there and not on
    // the list itself.
    m_list->viewport()->installEventFilter(this);
    m_list->setContentsMargins(4, 4, 4, 4);
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack, 1);

    if (SubtitleStore *store = m_env.subtitleStore) {
        // These signals can each change which state applies, so they run the full refresh; the
        // signals connected further down touch only the rows or the painting.
        for (auto signal : {&SubtitleStore::subtitleDocumentChanged, &SubtitleStore::subtitleLoadErrorChanged,
                            &SubtitleStore::overlayStyleChanged, &SubtitleStore::subtitleFileExistsChanged})
            connect(store, signal, this, &SubtitleListView::refresh);
        connect(store, &SubtitleStore::lastHighlightedIndexChanged, this, &SubtitleListView::followHighlight);
        // The list has no entry for a resumable task, so only a guidance page needs building anew
        // when one appears or goes.
        connect(store, &SubtitleStore::resumableTaskChanged, this, [this] {
            if (m_state != State::list)
                showGuidance(m_state);
        });
        // The stars are painted with the rows and change no heights or grouping, so a repaint is
        // enough.
        connect(store, &SubtitleStore::subtitlePointsOfInterestChanged, m_list->viewport(),
                qOverload<>(&QWidget::update));
    }
    if (CutPointStore *cuts = m_env.cutPointStore) {
        connect(cuts, &CutPointStore::cutPointsChanged, this, [this] { rebuildRows(false); });
        connect(cuts, &CutPointStore::segmentsChanged, this, [this] { rebuildRows(false); });
    }
    if (VideoStore *video = m_env.videoStore) {
        connect(video, &VideoStore::durationChanged, this, [this] { rebuildRows(false); });
        // Single-segment mode lists the segment under the playhead.
        connect(video, &VideoStore::currentTimeChanged, this, &SubtitleListView::followActiveSegment);
    }
    // The panel lives as long as the window: a language switch redraws its texts in place.
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &SubtitleListView::retranslate);
    // refresh() settles m_state first; refreshFold() then reads it to decide whether the search
    // field shows.
    refresh();
    refreshFold();
}

SubtitleListView::~SubtitleListView() = default;

// Guidance pages take their texts when they are built, so the page is replaced as a whole. The
// rows are painted and only need a repaint.
void SubtitleListView::retranslate()
{
    if (m_title)
        m_title->setText(L10n::text(L10nKeys::Root::panelSubtitleList));
    if (m_foldTitle)
        m_foldTitle->setTitle(L10n::text(L10nKeys::Root::panelSubtitleList));
    m_search->setPlaceholder(L10n::text(L10nKeys::SubtitleList::searchPlaceholder));
    if (m_state != State::list)
        showGuidance(m_state);
    updateBadge();
    m_list->viewport()->update();
}

// Folding needs a header, permission to collapse and the store that holds the fold. If one is
// missing the panel counts as open, so its content cannot be hidden without a title to bring it
// back.
bool SubtitleListView::isFolded() const
{
    return m_options.showsHeader && m_options.isCollapsible && m_env.landscapePanelStore &&
           !m_env.landscapePanelStore->isPrimaryExpanded();
}

void SubtitleListView::setCollapsible(bool collapsible)
{
    if (collapsible == m_options.isCollapsible)
        return;
    m_options.isCollapsible = collapsible;
    refreshFold();
}

void SubtitleListView::refreshFold()
{
    // buildHeader makes this title only when there is a landscapePanelStore, which is why the
    // store is read here without a test. One of the two titles shows at a time, and
    // headerTitleWidth depends on that.
    if (m_foldTitle) {
        const bool folds = m_options.showsHeader && m_options.isCollapsible;
        m_foldTitle->setVisible(folds);
        m_title->setVisible(!folds);
        m_foldTitle->setExpanded(m_env.landscapePanelStore->isPrimaryExpanded());
    }
    // Folded, the panel is its header alone.
    const bool folded = isFolded();
    m_stack->setVisible(!folded);
    m_stack->setMinimumHeight(folded ? 0 : 120);
    // refreshState sets the search field by the same condition; the two must stay in step, or a
    // refresh while folded would bring the field back.
    m_search->setVisible(!folded && m_state == State::list);
    updateBadge();
}

void SubtitleListView::buildHeader(QVBoxLayout *layout)
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("subtitleListHeader"));
    auto *rows = new QVBoxLayout(m_header);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kHeaderRowSpacing);
    m_headerFirst = new QHBoxLayout();
    m_headerFirst->setSpacing(kHeaderSpacing);
    m_headerSecond = new QHBoxLayout();
    m_headerSecond->setSpacing(kHeaderSpacing);
    rows->addLayout(m_headerFirst);
    rows->addLayout(m_headerSecond);

    m_title = new QLabel(L10n::text(L10nKeys::Root::panelSubtitleList), m_header);
    m_title->setFont(Typography::title());
    m_badge = new Badge(QString(), QString(), Badge::Tone::neutral, m_header);
    // Both titles exist; which one shows follows whether the panel folds.
    if (LandscapePanelStore *panels = m_env.landscapePanelStore) {
        m_foldTitle = new CollapsibleSectionTitle(L10n::text(L10nKeys::Root::panelSubtitleList),
                                                  panels->isPrimaryExpanded(), m_header);
        m_foldTitle->setFocusPolicy(Qt::NoFocus);
        // A click changes only the store. The panel follows through collapsedChanged, so a fold
        // made elsewhere takes the same path.
        m_foldTitle->setAction([this](const auto &) {
            if (m_env.landscapePanelStore)
                m_env.landscapePanelStore->togglePrimary();
        });
        connect(panels, &LandscapePanelStore::collapsedChanged, this, &SubtitleListView::refreshFold);
    }
    m_actions = new SubtitleActions(m_env, m_options.isCompactHeader, m_header);
    arrangeHeader();
    // The header's pieces change width with the cues, the language and the
    // recognition: each change, like a new width, may call for the other form.
    m_header->installEventFilter(this);
    layout->addWidget(m_header);
}

namespace {

// A missing or hidden widget counts as 0, which also tells the callers to leave out its spacing.
// isHidden() asks about the widget itself, while isVisible() would also be false whenever a parent
// is hidden.
int hintWidth(const QWidget *w)
{
    return !w || w->isHidden() ? 0 : std::max(w->sizeHint().width(), w->minimumSizeHint().width());
}

} // namespace

// Adding both titles is right because the one not in use is hidden and counts 0. A title of 100
// and a badge of 40 give 140 plus one kHeaderSpacing; with the badge hidden the result is 100.
int SubtitleListView::headerTitleWidth() const
{
    int width = hintWidth(m_foldTitle) + hintWidth(m_title);
    if (const int badge = hintWidth(m_badge))
        width += kHeaderSpacing + badge;
    return width;
}

// Must count the same gaps that arrangeHeader lays out, including the extra one of a compact
// header. With titles and badge at 148 and a toolbar of 120, the sum is 268 plus one
// kHeaderSpacing, or two when compact.
int SubtitleListView::oneLineHeaderWidth() const
{
    int width = headerTitleWidth();
    if (m_options.isCompactHeader)
        width += kHeaderSpacing;
    if (const int actions = hintWidth(m_actions))
        width += kHeaderSpacing + actions;
    return width;
}

int SubtitleListView::twoLineHeaderWidth() const
{
    // The toolbar can do with a running recognition's spinner alone.
    const int actions = m_actions->isHidden() ? 0 : m_actions->minimumSizeHint().width();
    // The lines stand one above the other, so the wider one decides: 148 over a toolbar minimum of
    // 90 gives 148.
    return std::max(headerTitleWidth(), actions);
}

// Called for each resize and layout request of the header. Both changes below are made only when
// something differs, because each of them can cause another layout request, which would lead back
// here.
void SubtitleListView::fitHeader()
{
    // A fixed least width, the two-line one, so that the choice of lines
    // never feeds back into the width the panel gives the header.
    const int least = twoLineHeaderWidth();
    if (m_header->minimumWidth() != least)
        m_header->setMinimumWidth(least);
    // If one line needs 276, a width of 276 still keeps one line and 275 moves the toolbar below.
    const bool twoLines = m_header->width() < oneLineHeaderWidth();
    if (twoLines != m_headerTwoLines) {
        m_headerTwoLines = twoLines;
        arrangeHeader();
    }
}

void SubtitleListView::arrangeHeader()
{
    // One line: the title, the count, then the toolbar at the trailing edge.
    // Where a narrow panel has no room for that, the toolbar takes a line of
    // its own under the title.
    for (QBoxLayout *row : {m_headerFirst, m_headerSecond}) {
        // Deleting a layout item leaves the widget it held alive, so the same widgets can be added
        // again in the other arrangement.
        while (QLayoutItem *item = row->takeAt(0))
            delete item;
    }
    if (m_foldTitle)
        m_headerFirst->addWidget(m_foldTitle);
    m_headerFirst->addWidget(m_title);
    m_headerFirst->addWidget(m_badge);
    m_headerFirst->addStretch(1);
    QHBoxLayout *actionsRow = m_headerTwoLines ? m_headerSecond : m_headerFirst;
    // On its own line the toolbar needs a stretch to reach the trailing edge; on the shared line
    // the stretch after the badge does that.
    if (m_headerTwoLines)
        actionsRow->addStretch(1);
    else if (m_options.isCompactHeader)
        actionsRow->addSpacing(kHeaderSpacing);
    actionsRow->addWidget(m_actions);
}

// Painted rows and the note's explicitly set colour do not follow a new palette by themselves. A
// hidden note can wait, since updateBadge sets the colour whenever it shows the note.
void SubtitleListView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        m_list->viewport()->update();
        if (m_pastEndNote && m_pastEndNote->isVisible())
            Foreground::set(m_pastEndNote, Palette::textTertiary());
    }
}

void SubtitleListView::setSearchKeyword(const QString &keyword)
{
    if (m_search->text() == keyword)
        return;
    m_search->setText(keyword);
    // Set from code the field stays quiet; the list reacts as to typing.
    searchEdited();
}

// Also holds back the next automatic scroll, for the reason given at the submit handler. Typing
// that leaves the normalised keyword the same rebuilds nothing.
void SubtitleListView::searchEdited()
{
    if (m_env.subtitleStore)
        m_env.subtitleStore->setSubtitleSkip(false);
    rebuildRows(false);
}

// The state comes first because rebuildRows ends in updateBadge, which reads m_state; the badge is
// then set from the fresh counts.
void SubtitleListView::refresh()
{
    refreshState();
    rebuildRows(false);
}

// Without a store or a document the state is notRecognized, unless the store reports a load error.
// A document whose display list is empty is silent if its recognition says so and emptyDocument
// otherwise.
void SubtitleListView::refreshState()
{
    SubtitleStore *store = m_env.subtitleStore;
    State state = State::notRecognized;
    if (store) {
        const auto &document = store->subtitleDocument();
        if (!document)
            state = store->subtitleLoadError() ? State::loadFailed : State::notRecognized;
        else if (store->displayList().empty())
            state = (document->recognition && document->recognition->silent) ? State::silent : State::emptyDocument;
        else
            state = State::list;
    }
    // The second test gets the first page built even when the state equals the value m_state
    // started with.
    const bool changed = state != m_state || !m_statusPage;
    m_state = state;
    m_search->setVisible(state == State::list && !isFolded());
    if (state == State::list) {
        m_stack->setCurrentWidget(m_list);
    } else {
        // An unchanged state keeps its page, so a refresh does not replace the buttons under the
        // pointer.
        if (changed)
            showGuidance(state);
        m_stack->setCurrentWidget(m_statusScroll);
    }
    updateBadge();
}

// Builds a whole new page for the state, with the entries that apply to it, and swaps it in at the
// end. It must not be called for State::list, which has no look of its own and would get the one
// for notRecognized.
void SubtitleListView::showGuidance(State state)
{
    struct Look {
        const char *symbol;
        std::optional<QColor> tint;
        const L10nKey *title;
        const L10nKey *message;
        bool showsReload;
    };
    using namespace L10nKeys;
    Look look{"waveform.and.mic", std::nullopt, &SubtitleList::notRecognizedTitle, &SubtitleList::notRecognizedMessage,
              false};
    switch (state) {
    case State::loadFailed:
        look = {"exclamationmark.triangle", Palette::warning(), &SubtitleList::loadFailedTitle,
                &SubtitleList::loadFailedMessage, true};
        break;
    case State::silent:
        look = {"speaker.slash", std::nullopt, &SubtitleList::silentTitle, &SubtitleList::silentMessage, false};
        break;
    case State::emptyDocument:
        look = {"text.badge.xmark", std::nullopt, &SubtitleList::emptyTitle, &SubtitleList::emptyMessage, false};
        break;
    default: break;
    }

    // Has no parent until setWidget below hands it to the scroll area, which then owns it.
    auto *page = new QWidget();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 24, 12, 16);
    column->setSpacing(4);
    auto *symbol = new QLabel(page);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(AppIcons::tinted(QString::fromLatin1(look.symbol), 28,
                                       look.tint.value_or(Palette::textSecondary()), devicePixelRatioF()));
    m_stateTitle = new QLabel(L10n::text(*look.title), page);
    m_stateTitle->setFont(Typography::title());
    m_stateTitle->setAlignment(Qt::AlignCenter);
    auto *message = new QLabel(L10n::text(*look.message), page);
    message->setFont(Typography::caption());
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    QPalette pal = message->palette();
    pal.setColor(QPalette::WindowText, Palette::textSecondary());
    message->setPalette(pal);
    column->addWidget(symbol);
    column->addWidget(m_stateTitle);
    column->addWidget(message);
    column->addSpacing(8);

    // The old rows belong to the page that setWidget deletes below, so their pointers are dropped
    // before that.
    m_rows.clear();
    // The helper captures locals by reference and may be used only within this call. The action
    // itself is moved into the connection and lives on with the row, so it must capture nothing
    // local.
    auto addRowText = [&](const char *sym, const QString &title, const QString &detail, bool primary,
                          std::function<void()> action) {
        auto *row = new SubtitleGuidanceRow(QString::fromLatin1(sym), title, detail, primary, page);
        connect(row, &QAbstractButton::clicked, this, std::move(action));
        column->addWidget(row);
        m_rows.append(row);
    };
    auto addRow = [&](const char *sym, const L10nKey &title, const L10nKey &detail, std::function<void()> action) {
        addRowText(sym, L10n::text(title), L10n::text(detail), false, std::move(action));
    };
    // Offered only when the environment supplies the callback. It is the one row marked primary.
    if (m_env.requestRecognition) {
        // Nothing recognised yet: recognise; anything else: recognise again.
        const bool first = state == State::notRecognized;
        addRowText(first ? "waveform.and.mic" : "arrow.triangle.2.circlepath",
                   L10n::text(first ? L10nKeys::SubtitleActions::recognize : L10nKeys::SubtitleActions::rerecognize),
                   L10n::text(state == State::loadFailed ? L10nKeys::SubtitleActions::rerecognizeHelp
                                                         : L10nKeys::SubtitleList::guideRecognizeDetail),
                   true, [this] {
                       if (m_env.requestRecognition)
                           m_env.requestRecognition(window());
                   });
    }
    if (look.showsReload)
        addRow("arrow.clockwise", L10nKeys::SubtitleActions::reload, L10nKeys::SubtitleActions::reloadHelp, [this] {
            if (!m_env.subtitleStore)
                return;
            // Nothing waits for the task: the click handler returns at once, and the panel learns
            // of a new document or error through the store signals connected in the constructor.
            QCoro::Task<void> loading = m_env.subtitleStore->loadSubtitles();
            Q_UNUSED(loading);
        });
    // A task still running at its provider (a paid run the application was
    // closed during) can be picked up again instead of paying twice.
    if (m_env.subtitleStore && m_env.subtitleStore->resumableTask())
        addRowText("arrow.clockwise.icloud", L10n::text(L10nKeys::Recognition::resumeEntry),
                   LocalizedDomain::recognitionResumeDetail(m_env.subtitleStore->resumableTask()->backend), false,
                   [this] {
                       if (m_env.subtitleStore)
                           m_env.subtitleStore->resumeTask();
                   });
    // Added in every state, so a page has at least this one way forward.
    addRow("square.and.arrow.down", L10nKeys::SubtitleActions::importFile, L10nKeys::SubtitleList::guideImportDetail, [this] {
        QCoro::Task<void> importing =
            SubtitleUICommands::beginImport(m_env.subtitleStore, m_env.fileDialogs, m_env.toastStore);
        Q_UNUSED(importing);
    });
    column->addStretch(1);
    m_statusScroll->setWidget(page); // deletes the previous page
    m_statusPage = page;
}

// Regroups the rows when one of five inputs has changed: document revision, keyword, segments,
// single-segment mode or active segment. `force` skips that comparison. Each input used below must
// also be part of it, or a change would leave old rows standing.
void SubtitleListView::rebuildRows(bool force)
{
    SubtitleStore *store = m_env.subtitleStore;
    if (!store)
        return;
    const quint64 revision = store->documentRevision();
    const QString keyword = SubtitleSearchIndex::normalizedKeyword(m_search->text());
    const QList<CutSegment> segments = m_env.cutPointStore ? m_env.cutPointStore->cutSegments() : QList<CutSegment>{};
    const bool single = store->overlayStyle().onlySegmentSubtitle;
    // Stays at -1 while all segments are listed, so that moving from one segment to the next does
    // not count as a change there.
    const int active = single && m_env.cutPointStore ? m_env.cutPointStore->activeSegmentIndex() : -1;
    if (!force && revision == m_builtRevision && keyword == m_builtKeyword && segments == m_builtSegments &&
        single == m_builtSingle && active == m_builtActive)
        return;
    // Measured heights depend on the cue texts, so a new revision discards them, while a new
    // keyword or cut point can go on using them.
    if (revision != m_builtRevision)
        m_delegate->clearHeights();
    m_builtRevision = revision;
    m_builtKeyword = keyword;
    m_builtSegments = segments;
    m_builtSingle = single;
    m_builtActive = active;

    // The matches have a cache of their own because they depend only on document and keyword. When
    // the playhead enters another segment in single-segment mode, only `active` differs and the
    // earlier matches are grouped anew without a search.
    if (revision != m_searchRevision || keyword != m_searchKeyword) {
        m_matches = store->searchIndex().matches(keyword);
        m_searchRevision = revision;
        m_searchKeyword = keyword;
    }
    const std::vector<SubtitleGroup> groups =
        SubtitleSearchIndex::group(store->displayList(), m_matches, segments, single, active);
    // The width must be set before measuring, as it decides where the text wraps. A viewport of
    // 300 gives 298; one of 30 would give 28 and is raised to 40, so a view not yet laid out does
    // not produce a useless width.
    m_delegate->setWidth(std::max(40, m_list->viewport()->width() - 2));
    m_delegate->measureInBackground();
    m_model->setGroups(groups, segments, single, int(store->displayList().size()));
    // What the list can show, searched or not: the cues of the active
    // segment, or those starting within the video. Those starting after its
    // end belong to no segment; the note under the search says so.
    m_displayedCount = single ? SubtitleSearchIndex::cueCount(groups)
                              : SubtitleItem::countInView(store->displayList(), false, segments, -1);
    // Single-segment mode lists one segment alone, so the note about cues after the end does not
    // apply there.
    m_pastEndCount = single ? 0 : SubtitleItem::pastEndCount(store->displayList(), segments);
    updateBadge();
}

void SubtitleListView::followActiveSegment()
{
    // Playback reports the playhead many times a second; only a step into
    // another segment changes what single-segment mode lists. Finding the
    // segment is a binary search, where a rebuild would rebuild the segment
    // list and compare it with the last one on every report.
    if (!m_builtSingle || !m_env.cutPointStore)
        return;
    // rebuildRows stores the new index in m_builtActive, so further reports from the same segment
    // stop at this comparison.
    if (m_env.cutPointStore->activeSegmentIndex() != m_builtActive)
        rebuildRows(false);
}

// The note is handled before the badge because it exists without a header too, whereas the badge
// does not.
void SubtitleListView::updateBadge()
{
    const bool noted = m_pastEndCount > 0 && m_state == State::list && !isFolded();
    m_pastEndNote->setVisible(noted);
    if (noted) {
        m_pastEndNote->setText(L10n::plural(L10nKeys::SubtitleList::pastEnd, m_pastEndCount));
        Foreground::set(m_pastEndNote, Palette::textTertiary());
    }
    if (!m_badge)
        return;
    SubtitleStore *store = m_env.subtitleStore;
    // Tests the whole display list and not m_displayedCount: in single-segment mode a segment
    // without cues still shows the badge, with a count of 0.
    const bool any = store && !store->displayList().empty();
    m_badge->setVisible(any);
    if (!any)
        return;
    m_badge->setText(L10n::plural(L10nKeys::Root::subtitleCount, m_displayedCount));
    const QString source = sourceDescription();
    m_badge->setToolTip(source.isEmpty() ? L10n::text(L10nKeys::Root::panelSubtitleList) : source);
}

// The separator is the full-width colon U+FF1A in every language. An empty result tells
// updateBadge to use the panel's name as the tooltip.
QString SubtitleListView::sourceDescription() const
{
    SubtitleStore *store = m_env.subtitleStore;
    if (!store || !store->subtitleDocument())
        return {};
    const QString name = SubtitleInfoPopover::sourceText(store->subtitleDocument()->source);
    return L10n::text(L10nKeys::SubtitleInfo::source) + QStringLiteral("\uFF1A") + name;
}

void SubtitleListView::followHighlight()
{
    // The highlight is part of the painted rows, so this repaint happens even when the scrolling
    // below is skipped.
    m_list->viewport()->update();
    SubtitleStore *store = m_env.subtitleStore;
    if (!store)
        return;
    // A cleared flag uses up exactly one change. After a search the first new highlight sets it to
    // true again and leaves the list where it is; the second one scrolls.
    if (!store->subtitleSkip()) {
        store->setSubtitleSkip(true);
        return;
    }
    const int cue = store->lastHighlightedIndex();
    // No cue under the playhead; or the user is dragging the scroll bar, and
    // the list must not jump out from under the pointer.
    if (cue < 0 || m_list->verticalScrollBar()->isSliderDown())
        return;
    // Negative when the cue has no row, for instance because the search filters it out; the list
    // then stays where it is.
    const int row = m_model->rowOfCue(cue);
    if (row >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
}

// -1 stands for no cue. Mouse moves come in quick succession, so moving within one row ends at the
// comparison without a repaint.
void SubtitleListView::setHoveredCue(int cue)
{
    if (m_delegate->hoveredCue() == cue)
        return;
    m_delegate->setHoveredCue(cue);
    m_list->viewport()->update();
}

// The one place where a viewport position becomes a cue; clicks and text selection both rely on
// its checks. Rows of another kind give nothing. The rows date from the last rebuild, so the cue
// index is also checked against the display list as it is now before callers index into it.
std::optional<SubtitleListView::CueAt> SubtitleListView::cueAt(const QPoint &pos) const
{
    SubtitleStore *store = m_env.subtitleStore;
    const QModelIndex index = m_list->indexAt(pos);
    if (!store || !index.isValid())
        return std::nullopt;
    const SubtitleRowsModel::Row &row = m_model->row(index.row());
    if (row.kind != SubtitleRowsModel::Kind::cue || row.cue < 0 || std::size_t(row.cue) >= store->displayList().size())
        return std::nullopt;
    return CueAt{index, row.cue};
}

void SubtitleListView::clickAt(const QPoint &pos)
{
    const std::optional<CueAt> at = cueAt(pos);
    if (!at)
        return;
    SubtitleStore *store = m_env.subtitleStore;
    // The star lies inside the row's rectangle, so it has to be tested before the rest of the row
    // is taken as a seek.
    if (SubtitleRowDelegate::starRect(m_list->visualRect(at->index)).contains(pos)) {
        store->toggleSubtitlePointOfInterest(at->cue);
        return;
    }
    store->goToSubtitleTime(store->displayList()[std::size_t(at->cue)].startTime, false);
}

void SubtitleListView::selectCueTextAt(const QPoint &pos)
{
    if (showCueTextAt(pos))
        m_cueText->selectAll();
}

// Needs m_cueText to exist, as its size hint sets the least height. For a row at top 100 with
// height 40, the top is 100 + min(16, 13) = 113; the bottom is 139, so the height is 139 - 2 - 113
// = 24, or the hint if larger. A row 298 wide leaves 262 for the field: 6 free on the left and 30
// on the right.
QRect SubtitleListView::cueTextRect(const QModelIndex &index) const
{
    // Over the cue's text, below its times, clear of the star: the painted
    // lines do not show through beside the field's one.
    const QRect rect = m_list->visualRect(index);
    const int top = rect.top() + std::min(16, rect.height() / 3);
    const int height = std::max(m_cueText->sizeHint().height(), rect.bottom() - 2 - top);
    return QRect(rect.left() + 6, top, rect.width() - 36, height);
}

// Creates the field on first need and reuses it afterwards, so the filter and the two connections
// are set up only once.
void SubtitleListView::makeCueTextField()
{
    if (m_cueText)
        return;
    // Painted rows hold no text to select: a read-only field over the row
    // does, with the usual selection by mouse and keyboard and the copy
    // keys. It goes when it loses the focus or on Escape.
    m_cueText = new QLineEdit(m_list->viewport());
    m_cueText->setReadOnly(true);
    m_cueText->setFrame(false);
    m_cueText->setObjectName(QStringLiteral("cueText"));
    m_cueText->installEventFilter(this);
    m_cueText->hide();
    // It stands over one row: the rows moving under it take it away.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, m_cueText, &QWidget::hide);
    connect(m_model, &QAbstractItemModel::modelReset, m_cueText, &QWidget::hide);
}

// Returns false, with the field unchanged, when there is no cue at `pos`; callers must check this
// before using the field.
bool SubtitleListView::showCueTextAt(const QPoint &pos)
{
    const std::optional<CueAt> at = cueAt(pos);
    if (!at)
        return false;
    makeCueTextField();
    // A field holds one line: a cue's lines are joined as a player reads them.
    QString text = m_env.subtitleStore->displayList()[std::size_t(at->cue)].text;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_cueText->setText(text);
    QPalette palette = m_cueText->palette();
    // The field gets the list's background and fills it, so the row's painted text does not show
    // through.
    palette.setColor(QPalette::Base, m_list->viewport()->palette().color(QPalette::Window));
    m_cueText->setPalette(palette);
    m_cueText->setAutoFillBackground(true);
    m_cueText->setGeometry(cueTextRect(at->index));
    m_cueText->show();
    m_cueText->raise();
    // Focus brings the copy keys and Escape to the field, and losing it later is what hides the
    // field again.
    m_cueText->setFocus(Qt::MouseFocusReason);
    return true;
}

// Creates the field if necessary, without showing it, because cueTextRect asks for its size hint.
bool SubtitleListView::isOverCueText(const QPoint &pos)
{
    const std::optional<CueAt> at = cueAt(pos);
    if (!at)
        return false;
    makeCueTextField();
    return cueTextRect(at->index).contains(pos);
}

// Sends the field a copy of a mouse event that reached the list, with the position converted to
// the field's coordinates. `type` is separate from `mouse` because the move that starts a drag is
// also passed on as a press. The event can live on the stack, as sendEvent returns only after it
// was handled.
void SubtitleListView::sendToCueText(QEvent::Type type, const QPoint &viewportPos, const QMouseEvent &mouse)
{
    QMouseEvent forwarded(type, m_cueText->mapFrom(m_list->viewport(), viewportPos),
                          m_list->viewport()->mapToGlobal(viewportPos), mouse.button(), mouse.buttons(),
                          mouse.modifiers(), mouse.pointingDevice());
    forwarded.setTimestamp(mouse.timestamp());
    QCoreApplication::sendEvent(m_cueText, &forwarded);
}

// Serves three watched objects: the text field, the header and the list's viewport. Returning true
// keeps an event from its target; what is not consumed goes on to the widget as usual.
bool SubtitleListView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_cueText && watched == m_cueText) {
        if (event->type() == QEvent::FocusOut
            || (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)) {
            // Escape is consumed so that it closes only the field. A focus loss is passed on,
            // because the field still has to handle it itself.
            m_cueText->hide();
            return event->type() == QEvent::KeyPress;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_header && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitHeader();
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // A press on a cue's text may begin a drag that selects it; until
            // the pointer moves that far it is a click.
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A new press discards what an earlier drag left behind. Only the left button over a
            // cue's text can start a new one; the press itself still reaches the list.
            m_textDrag = TextDrag::none;
            if (mouse->button() == Qt::LeftButton && isOverCueText(mouse->position().toPoint())) {
                m_textDrag = TextDrag::pressed;
                m_textPress = mouse->position().toPoint();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            const QModelIndex index = m_list->indexAt(pos);
            int cue = -1;
            if (index.isValid() && m_model->row(index.row()).kind == SubtitleRowsModel::Kind::cue)
                cue = m_model->row(index.row()).cue;
            // The hover mark follows the pointer during a drag as well, which is why this comes
            // before the drag tests.
            setHoveredCue(cue);
            if (m_textDrag == TextDrag::none || !(mouse->buttons() & Qt::LeftButton))
                break;
            if (m_textDrag == TextDrag::pressed) {
                // The distance is the sum of both axes: with a threshold of 10, a move of 6 and 3
                // is still a click, and 6 and 4 starts the selection.
                if ((pos - m_textPress).manhattanLength() < QApplication::startDragDistance())
                    return true;
                // Uses the point of the press and not the current one, so the field opens over the
                // row where the drag began even if the pointer has left it.
                if (!showCueTextAt(m_textPress)) {
                    m_textDrag = TextDrag::none;
                    return true;
                }
                // The field takes the press where the drag began, so that its
                // selection runs from there to wherever the pointer goes.
                m_textDrag = TextDrag::selecting;
                sendToCueText(QEvent::MouseButtonPress, m_textPress, *mouse);
            }
            // The pointer stays with the list while the button is down; the
            // field follows it from there.
            sendToCueText(QEvent::MouseMove, pos, *mouse);
            return true;
        }
        case QEvent::Leave: setHoveredCue(-1); break;
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return true;
            // Read before the reset on the next line, as the choice below depends on it. If the
            // field was hidden during the drag, for example by scrolling, the release does
            // nothing, but it still does not count as a click.
            const bool selected = m_textDrag == TextDrag::selecting;
            m_textDrag = TextDrag::none;
            // A drag selected text and is no click: the playhead stays.
            if (selected && m_cueText->isVisible())
                sendToCueText(QEvent::MouseButtonRelease, mouse->position().toPoint(), *mouse);
            else if (!selected)
                clickAt(mouse->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A double click selects the cue's whole text, so a drag begun by an earlier press
            // must not carry on into it.
            m_textDrag = TextDrag::none;
            if (mouse->button() == Qt::LeftButton)
                selectCueTextAt(mouse->position().toPoint());
            return true;
        }
        // Only a new width changes how texts wrap, so a change of height alone does no work here.
        // The 2 subtracted must match rebuildRows, or the same viewport would yield two widths and
        // measure the rows twice. The event still goes on to the list.
        case QEvent::Resize: {
            const int width = m_list->viewport()->width() - 2;
            if (width > 0 && width != m_delegate->width()) {
                m_delegate->setWidth(width);
                m_delegate->measureInBackground();
                m_list->doItemsLayout();
            }
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
