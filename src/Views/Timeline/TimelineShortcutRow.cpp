/*
 * Builds a fixed-height strip of icon buttons and keeps it in step with the video, cut-point,
 * configuration and localization stores. The constructor creates the widgets, then wires store
 * signals to two paths: refresh() rewrites symbols, texts, tints and enabled states, while
 * applyLayout() sets spacing, stretching and whether the swap group shows. Clicks travel the other
 * way: a handler calls a store and leaves the buttons alone, and the store's change signal brings
 * the new look back through refresh(). The stores are held through QPointer and tested before use,
 * so one may be null or be destroyed before the row.
 */
#include "Views/Timeline/TimelineShortcutRow.h"

#include "App/ShortcutDispatcher.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Help.h"
#include "Localization/L10nKeys/Menu.h"
#include "Localization/L10nKeys/Player.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Localization/L10nKeys/Shortcuts.h"
#include "Localization/L10nKeys/Timeline.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Timeline/ShortcutRowButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSpacerItem>

#include <utility>

namespace {

constexpr int kRowHeight = 24;
// Object name put on each separator's holder; isSeparator() tells rules from buttons by it alone,
// so no other widget in the row may carry it.
const char *const kSeparatorName = "timelineShortcutRowSeparator";

// The reasons written to the log with a zoom request; never shown.
QString zoomInReason()
{
    return QStringLiteral("时间线放大按钮");
}
QString zoomOutReason()
{
    return QStringLiteral("时间线缩小按钮");
}

} // namespace

// The braces fill the fields in declaration order: expands, spacing, padding, trailingSpace.
// Reordering the struct would silently change both layouts.
TimelineShortcutRow::ShortcutRowLayout TimelineShortcutRow::ShortcutRowLayout::forDisplay(bool isPortraitDisplay)
{
    // Portrait: the buttons stretch over the full width, so there is no gap between elements and
    // no free space at the end.
    if (isPortraitDisplay)
        return {true, 0, 4, false};
    // Landscape: buttons are not stretched and sit 6 apart, and the trailing spacer takes up what
    // is left. These values equal the struct's defaults, which matters for the first
    // applyLayout().
    return {false, 6, 2, true};
}

TimelineShortcutRow::TimelineShortcutRow(VideoStore *videoStore, CutPointStore *cutPointStore,
                                         ConfigStore *configStore, ToastStore *toastStore, QWidget *parent)
    : QWidget(parent)
    , m_video(videoStore)
    , m_cuts(cutPointStore)
    , m_config(configStore)
    , m_toasts(toastStore)
{
    setFixedHeight(kRowHeight);
    m_layoutBox = new QHBoxLayout(this);
    m_layoutBox->setContentsMargins(0, 0, 0, 0);

    // The order of these calls is the order on screen. It must also match Element, whose last
    // value has to be added last because refresh() takes a filled last slot to mean that the row
    // is complete.
    addButton(Element::addCutPoint, &TimelineShortcutRow::handleAddCutPoint);
    addButton(Element::moveNearestCutPoint, &TimelineShortcutRow::handleMoveNearestCutPoint);
    addSeparator();
    addButton(Element::rotateLeft, &TimelineShortcutRow::rotateLeft);
    addButton(Element::resetRotation, &TimelineShortcutRow::resetRotation);
    addButton(Element::rotateRight, &TimelineShortcutRow::rotateRight);
    addSeparator();
    addButton(Element::waveform, &TimelineShortcutRow::toggleWaveform);
    addButton(Element::quickCutPanel, &TimelineShortcutRow::toggleQuickCutPanel);
    addSeparator();
    addButton(Element::zoomIn, &TimelineShortcutRow::zoomIn);
    addButton(Element::zoomToggle, &TimelineShortcutRow::toggleZoom);
    addButton(Element::zoomOut, &TimelineShortcutRow::zoomOut);
    addSeparator();
    addButton(Element::segmentPause, &TimelineShortcutRow::toggleSegmentPause);
    // Kept apart from the other separators because it is shown and hidden together with the swap
    // button.
    m_swapSeparator = addSeparator();
    addButton(Element::swapLists, &TimelineShortcutRow::swapLists);
    // The layout takes ownership of the spacer once it is added; the pointer is kept so that
    // applyLayout() can switch it between expanding and fixed.
    m_trailing = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_layoutBox->addSpacerItem(m_trailing);

    const auto refreshAll = [this] { refresh(); };
    // For signals that can change the orientation or the swap group. applyLayout() may return
    // early, but the texts and states are refreshed either way.
    const auto relayout = [this] {
        applyLayout();
        refresh();
    };
    if (m_video) {
        // The braced list compiles only while all these signals have the same pointer type, so a
        // signal with another signature needs its own connect.
        for (auto signal : {&VideoStore::rotationChanged, &VideoStore::isWaveVisibleChanged,
                            &VideoStore::waveformSamplesChanged, &VideoStore::timelineZoomedChanged,
                            &VideoStore::waveformZoomedChanged, &VideoStore::segmentPauseChanged})
            connect(m_video, signal, this, refreshAll);
        connect(m_video, &VideoStore::isPortraitDisplayChanged, this, relayout);
        connect(m_video, &VideoStore::videoPathChanged, this, relayout);
    }
    if (m_cuts)
        connect(m_cuts, &CutPointStore::isQuickCutPanelVisibleChanged, this, refreshAll);
    if (m_config) {
        connect(m_config, &ConfigStore::shortcutsChanged, this, refreshAll);
        // A plain refresh is enough here: this setting changes the swap button's help text, not
        // whether the group is shown.
        connect(m_config, &ConfigStore::landscapeSwapsSubtitleAndSegmentsChanged, this, refreshAll);
        // Qt clears QPointers before it emits destroyed(), so relayout already sees a null
        // configuration: the swap group goes away and the help texts fall back to the default
        // keys.
        connect(m_config, &QObject::destroyed, this, relayout);
    }
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, refreshAll);

    // Runs only now because applyLayout() uses every button, the swap separator and the spacer
    // without testing for null.
    applyLayout();
    refresh();
    refreshSeparators();
}

// Creates the button as a child of the row, stores it under its element's index for button(), and
// appends it to the layout. The action takes no arguments, so the checked flag of clicked() is
// dropped.
ShortcutRowButton *TimelineShortcutRow::addButton(Element element, void (TimelineShortcutRow::*action)())
{
    auto *button = new ShortcutRowButton(this);
    connect(button, &QAbstractButton::clicked, this, action);
    m_buttons[std::size_t(element)] = button;
    m_layoutBox->addWidget(button);
    return button;
}

QWidget *TimelineShortcutRow::addSeparator()
{
    // A 1 × 14 rule with 4 points of room on either side.
    auto *holder = new QWidget(this);
    holder->setObjectName(QLatin1String(kSeparatorName));
    holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *box = new QHBoxLayout(holder);
    box->setContentsMargins(4, 0, 4, 0);
    box->setSpacing(0);
    auto *rule = new QWidget(holder);
    rule->setFixedSize(1, 14);
    // A plain QWidget paints its Window colour only with this set; refreshSeparators() supplies
    // that colour.
    rule->setAutoFillBackground(true);
    box->addWidget(rule);
    // Margins of 4 + 4 around a rule 1 wide and 14 high give a fixed 9 × 14, so separators keep
    // their width when portrait buttons stretch.
    holder->setFixedSize(holder->sizeHint());
    m_separators.append(holder);
    m_layoutBox->addWidget(holder);
    return holder;
}

bool TimelineShortcutRow::isSeparator(const QWidget *element)
{
    return element && element->objectName() == QLatin1String(kSeparatorName);
}

// Walks the layout rather than the button array, so separators come out in their real positions
// among the buttons.
QList<QWidget *> TimelineShortcutRow::shownElements() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_layoutBox->count(); ++i) {
        QWidget *w = m_layoutBox->itemAt(i)->widget();
        // The spacer item has no widget and is skipped. isHidden() reports only an explicit hide,
        // so the result is also right before the row itself has been shown.
        if (w && !w->isHidden())
            out.append(w);
    }
    return out;
}

Shortcuts TimelineShortcutRow::shortcuts() const
{
    return m_config ? m_config->shortcuts() : Shortcuts();
}

// One zoomed strip is enough to count as zoomed; the toggle button then offers the reset instead
// of the maximum.
bool TimelineShortcutRow::isGloballyZoomed() const
{
    return m_video && (m_video->timelineZoomed() || m_video->waveformZoomed());
}

// Recomputes the layout from the stores and touches the widgets only if the layout or the swap
// group's visibility differs from what was last applied.
void TimelineShortcutRow::applyLayout()
{
    const bool portrait = m_video && m_video->isPortraitDisplay();
    const ShortcutRowLayout layout = ShortcutRowLayout::forDisplay(portrait);
    // Tested in this order: landscape, a video open, a configuration to write to.
    const bool swapGroup = !portrait && m_video && !m_video->videoPath().isEmpty() && m_config;
    // m_layoutApplied forces the first pass through. In landscape with no video, the computed
    // values {false, 6, 2, true} and a hidden swap group equal the members' initial values, so
    // without the flag the spacing would never be set and the swap group would stay visible.
    if (m_layoutApplied && layout == m_layout && swapGroup == m_showsSwapGroup)
        return;
    m_layoutApplied = true;
    m_layout = layout;
    m_showsSwapGroup = swapGroup;
    m_layoutBox->setSpacing(layout.spacing);
    m_layoutBox->setContentsMargins(layout.padding, 0, layout.padding, 0);
    for (ShortcutRowButton *button : m_buttons)
        button->setExpands(layout.expands);
    // The separator goes with its button, otherwise a rule would be left at the end of the row
    // with nothing after it.
    m_swapSeparator->setHidden(!swapGroup);
    button(Element::swapLists)->setHidden(!swapGroup);
    m_trailing->changeSize(0, 0, layout.trailingSpace ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                           QSizePolicy::Minimum);
    // A spacer resized after it was added to a layout takes effect only once that layout is
    // invalidated.
    m_layoutBox->invalidate();
}

// Rewrites every button from the current store values instead of tracking what changed, so any
// signal may call it, in any order and repeatedly.
void TimelineShortcutRow::refresh()
{
    // A palette change can arrive while the constructor is running. The last slot is filled last,
    // so once it is set every button below can be used.
    if (!m_buttons.back())
        return; // still being built
    // The defaults matter: leaving out the tint or the enabled flag clears an earlier tint and
    // enables the button, so no state lingers from the previous refresh.
    const auto set = [this](Element element, const QString &symbol, const QString &help, const QString &label,
                            std::optional<QColor> tint = std::nullopt, bool enabled = true) {
        ShortcutRowButton *b = button(element);
        b->setSymbol(symbol);
        b->setHelpText(help);
        b->setAccessibleName(label);
        b->setTint(tint);
        b->setEnabled(enabled);
    };
    const Shortcuts keys = shortcuts();
    const QString rotation = QString::number(m_video ? m_video->rotation() : 0);

    set(Element::addCutPoint, QStringLiteral("scissors"),
        L10n::text(L10nKeys::Timeline::addCutPointHelp, {FormatArg(keys.addCutPoint)}),
        L10n::text(L10nKeys::Shortcuts::actionAddCutPoint));
    const QString moveNearest = L10n::text(L10nKeys::Shortcuts::fixedMoveNearestCutPoint);
    set(Element::moveNearestCutPoint, QStringLiteral("arrow.left.and.right"), moveNearest, moveNearest);

    set(Element::rotateLeft, QStringLiteral("rotate.left"), L10n::text(L10nKeys::Player::rotateCCW, {FormatArg(rotation)}),
        L10n::text(L10nKeys::Player::rotateCCWLabel));
    set(Element::resetRotation, QStringLiteral("arrow.uturn.backward"),
        L10n::text(L10nKeys::Player::rotateReset, {FormatArg(rotation)}), L10n::text(L10nKeys::Player::rotateResetLabel));
    set(Element::rotateRight, QStringLiteral("rotate.right"), L10n::text(L10nKeys::Player::rotateCW, {FormatArg(rotation)}),
        L10n::text(L10nKeys::Player::rotateCWLabel));

    // The symbol and tint show the present state, while the text names what a click will do: a
    // visible waveform gets the "hide" text. Without samples the button is disabled.
    const bool waveVisible = m_video && m_video->isWaveVisible();
    const QString wave = L10n::text(waveVisible ? L10nKeys::Menu::hideWaveform : L10nKeys::Menu::showWaveform);
    set(Element::waveform, waveVisible ? QStringLiteral("waveform") : QStringLiteral("waveform.slash"), wave, wave,
        waveVisible ? std::optional<QColor>(Palette::active()) : std::nullopt,
        m_video && m_video->hasWaveformSamples());
    const bool quickCut = m_cuts && m_cuts->isQuickCutPanelVisible();
    const QString quickCutText = L10n::text(L10nKeys::Help::rowToggleQuickCut);
    set(Element::quickCutPanel, quickCut ? QStringLiteral("rectangle.stack.fill") : QStringLiteral("rectangle.stack"),
        quickCutText, quickCutText, quickCut ? std::optional<QColor>(Palette::active()) : std::nullopt);

    const QString zoomIn = L10n::text(L10nKeys::Player::zoomIn);
    set(Element::zoomIn, QStringLiteral("plus.magnifyingglass"), zoomIn, zoomIn);
    const bool zoomed = isGloballyZoomed();
    const QString zoomToggle = L10n::text(zoomed ? L10nKeys::Player::zoomReset : L10nKeys::Player::zoomMaximize);
    set(Element::zoomToggle,
        zoomed ? QStringLiteral("arrow.down.right.and.arrow.up.left") : QStringLiteral("arrow.up.left.and.arrow.down.right"),
        zoomToggle, zoomToggle);
    const QString zoomOut = L10n::text(L10nKeys::Player::zoomOut);
    set(Element::zoomOut, QStringLiteral("minus.magnifyingglass"), zoomOut, zoomOut);

    // Symbol, help text and tint describe the current state; the accessibility label names the
    // action, so it reads "disable" while pausing is on.
    const bool pause = m_video && m_video->segmentPause();
    set(Element::segmentPause, pause ? QStringLiteral("pause.circle.fill") : QStringLiteral("pause.circle"),
        L10n::text(pause ? L10nKeys::SegmentList::pauseOnHelp : L10nKeys::SegmentList::pauseOffHelp),
        L10n::text(pause ? L10nKeys::SegmentList::pauseDisableLabel : L10nKeys::SegmentList::pauseEnableLabel),
        pause ? std::optional<QColor>(Palette::warning()) : std::nullopt);

    const bool swaps = m_config && m_config->landscapeSwapsSubtitleAndSegments();
    set(Element::swapLists, QStringLiteral("rectangle.2.swap"),
        L10n::text(swaps ? L10nKeys::Root::swapListsActiveSubtitle : L10nKeys::Root::swapListsActiveSegment),
        L10n::text(L10nKeys::Root::swapListsLabel));
}

// Sets the colour on the rule inside each holder, not on the holder, whose margins must stay
// unpainted. A colour set explicitly no longer follows the inherited palette, so this has to run
// again after each scheme change.
void TimelineShortcutRow::refreshSeparators()
{
    for (QWidget *holder : std::as_const(m_separators)) {
        for (QWidget *rule : holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            QPalette pal = rule->palette();
            pal.setColor(QPalette::Window, Palette::separator());
            rule->setPalette(pal);
        }
    }
}

void TimelineShortcutRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The named colours follow the light/dark scheme, which arrives as a palette change.
    if (event->type() == QEvent::PaletteChange) {
        refresh();
        refreshSeparators();
    }
}

// ---------------------------------------------------------------- actions

void TimelineShortcutRow::warn(const QString &message)
{
    if (m_toasts)
        m_toasts->show(message, ToastStore::briefSeconds, ToastKind::warning);
}

std::optional<QString> TimelineShortcutRow::moveNearestMessage(CutPointStore::MoveNearestCutPointOutcome outcome,
                                                               const Shortcuts &shortcuts)
{
    // The same warnings as the Shift+S key gives.
    return ShortcutDispatcher::moveNearestMessage(outcome, shortcuts);
}

void TimelineShortcutRow::handleAddCutPoint()
{
    if (!m_cuts)
        return;
    // While a cut point is being moved nothing is added; the click only yields the warning to
    // finish the move first.
    if (!m_cuts->isCutPointEditMode()) {
        // The store refuses a point too close to an end or an existing one;
        // the same warning as the key gives says why.
        if (const auto message = ShortcutDispatcher::addCutPointMessage(m_cuts->addCutPoint()))
            warn(*message);
        return;
    }
    warn(ShortcutDispatcher::finishMoveEditingMessage(shortcuts()));
}

void TimelineShortcutRow::handleMoveNearestCutPoint()
{
    if (!m_cuts)
        return;
    // The store attempts the move first and reports an outcome; a message exists only when there
    // is something to warn about, so success stays quiet.
    const auto outcome = m_cuts->moveNearestCutPointToCurrentTime();
    if (const auto message = moveNearestMessage(outcome, shortcuts()))
        warn(*message);
}

void TimelineShortcutRow::rotateLeft()
{
    if (m_video)
        m_video->rotateCounterClockwise();
}

void TimelineShortcutRow::resetRotation()
{
    if (m_video)
        m_video->resetRotation();
}

void TimelineShortcutRow::rotateRight()
{
    if (m_video)
        m_video->rotateClockwise();
}

void TimelineShortcutRow::toggleWaveform()
{
    // The new value is derived from the store at click time, not from the button's look, so it is
    // right even if the state was changed elsewhere.
    if (m_video)
        m_video->setWaveVisible(!m_video->isWaveVisible());
}

void TimelineShortcutRow::toggleQuickCutPanel()
{
    if (m_cuts)
        m_cuts->toggleQuickCutPanel();
}

void TimelineShortcutRow::zoomIn()
{
    if (m_video)
        m_video->requestGlobalZoom(VideoStore::GlobalZoomAction::stepIn, zoomInReason());
}

void TimelineShortcutRow::toggleZoom()
{
    if (m_video)
        m_video->toggleGlobalZoom();
}

void TimelineShortcutRow::zoomOut()
{
    if (m_video)
        m_video->requestGlobalZoom(VideoStore::GlobalZoomAction::stepOut, zoomOutReason());
}

void TimelineShortcutRow::toggleSegmentPause()
{
    if (m_video)
        m_video->setSegmentPause(!m_video->segmentPause());
}

void TimelineShortcutRow::swapLists()
{
    // Flips the stored setting; shortcutsChanged is not involved, as the setting's own signal
    // updates the help text.
    if (m_config)
        m_config->setLandscapeSwapsSubtitleAndSegments(!m_config->landscapeSwapsSubtitleAndSegments());
}
