/*
 * Shows one segment as a line of clickable cells and sends each edit to the stores. setContent
 * supplies the segment and the column sizes, relayout applies the sizes, and refresh fills in
 * texts, colours and enabled states, reading the segment's properties from the cut-point store by
 * index. Edits go the other way by segment id. The group popover, the export menu and the custom
 * sheet belong to one segment, so they are closed when the row is given another. Saving a preset
 * finishes later, in a callback that applies it to the segment it was started for.
 */
#include "Views/Segment/QuickCutRow.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/InlineRenameField.h"
#include "DesignSystem/Components/SegmentGroupPicker.h"
#include "DesignSystem/Components/SegmentGroupTagContent.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/AppLog.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Localization/L10nKeys/TemplateManager.h"
#include "Models/Config/SettingsPage.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/SegmentExportMenu.h"
#include "Planning/SegmentExportSummary.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Video/PlayerPopover.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>

namespace {

constexpr int kRowHeight = QuickCutLayout::kRowHeight;
constexpr int kPositionWidth = 24;
constexpr int kDurationWidth = 56;
constexpr int kRangeWidth = 132;
constexpr int kCompactRangeWidth = 56;
constexpr int kDiscardWidth = 24;
constexpr int kAccentWidth = 3;
// Must equal the corner radius the panel paints with, or the row fills would stick out of its
// corners or leave gaps there.
constexpr double kPanelCornerRadius = 6;

// A plain, focus-less button that draws itself with a callback: the row's
// cells are text or small shapes, not framed controls.
class PlainCell : public QAbstractButton
{
public:
    using Painter = std::function<void(QPainter &, const PlainCell &)>;

    // The callback runs at every repaint, so whatever it captures has to live as long as the cell.
    PlainCell(Painter painter, QWidget *parent) : QAbstractButton(parent), m_painter(std::move(painter))
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kRowHeight);
    }

    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The opacity is set before the callback runs, so a disabled cell's text and shapes fade
        // to half without the callbacks having to know.
        if (!isEnabled())
            painter.setOpacity(0.5);
        m_painter(painter, *this);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        m_hovered = false;
        update();
    }

private:
    Painter m_painter;
    bool m_hovered = false;
};

// Shared by textPainter, which draws with it, and refresh, which measures the start and end times
// with it; with two different fonts the computed widths would not fit the drawn text.
QFont timeFont()
{
    return Typography::numeric(Typography::caption());
}

// The alignment is captured by value because the returned callback outlives this call. The text is
// shortened while painting, so text() still holds the full string for anyone who measures or reads
// it.
PlainCell::Painter textPainter(Qt::Alignment alignment)
{
    return [alignment](QPainter &painter, const PlainCell &cell) {
        painter.setFont(timeFont());
        painter.setPen(cell.isHovered() && cell.isEnabled() ? Palette::textPrimary() : Palette::textSecondary());
        const QString text = painter.fontMetrics().elidedText(cell.text(), Qt::ElideRight, cell.width());
        painter.drawText(cell.rect(), int(alignment | Qt::AlignVCenter), text);
    };
}

QString positionLabel(QuickCutLayout::Position position)
{
    switch (position) {
    case QuickCutLayout::Position::left: return L10n::text(L10nKeys::Segment::positionPrevious);
    case QuickCutLayout::Position::current: return L10n::text(L10nKeys::Segment::positionCurrent);
    case QuickCutLayout::Position::right: return L10n::text(L10nKeys::Segment::positionNext);
    }
    // Reached by a value outside the three positions alone; without a default branch, compilers
    // that check enum switches can point out a position added later.
    return {};
}

} // namespace

QuickCutRow::QuickCutRow(const QuickCutEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_env(environment)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kRowHeight);
    setAttribute(Qt::WA_Hover);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(12, 0, 12, 0);
    m_layout->setSpacing(8);

    auto *position = new PlainCell(
        [this](QPainter &painter, const PlainCell &cell) {
            const QuickCutLayout::Track t = track();
            const bool lit = cell.isHovered() && !isDiscarded();
            // Centres a band 8 high in the cell. The line fills top + 3 to top + 5 and the dot top
            // + 1.5 to top + 6.5, so both share the middle at top + 4. Across, a dot centre of 12
            // gives a dot from 9.5 to 14.5.
            const double top = (cell.height() - 8) / 2.0;
            QPainterPath line;
            line.addRoundedRect(QRectF(t.lineOffset, top + 3, t.lineWidth, 2), 1, 1);
            painter.fillPath(line, lit ? Palette::withOpacity(Palette::textSecondary(), 0.65) : Palette::separator());
            // The current segment's dot keeps the active colour whether or not the pointer is over
            // it; for the others hovering decides.
            const QColor dot = isCurrent() ? Palette::active() : lit ? Palette::textPrimary() : Palette::textSecondary();
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            painter.drawEllipse(QRectF(t.dotCentre - 2.5, top + 1.5, 5, 5));
        },
        this);
    position->setFixedWidth(kPositionWidth);
    // m_content is read at the click, not here, so one connection serves every segment the slot
    // shows over time.
    connect(position, &QAbstractButton::clicked, this, [this] { jump(m_content.visible.segment.start); });
    m_position = position;

    // The cell paints nothing itself: the chip, a child widget, does the drawing. The chip lets
    // mouse events through, so clicks land on the button underneath.
    auto *group = new PlainCell([](QPainter &, const PlainCell &) {}, this);
    m_groupChip = new SegmentGroupTagContent(m_env.configStore, group);
    m_groupChip->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(group, &QAbstractButton::clicked, this, &QuickCutRow::openGroupPicker);
    m_group = group;

    auto *duration = new PlainCell(textPainter(Qt::AlignLeft), this);
    duration->setFixedWidth(kDurationWidth);
    connect(duration, &QAbstractButton::clicked, this, [this] { jump(m_content.visible.segment.start); });
    m_duration = duration;

    m_name = new InlineRenameField(this);
    m_name->setFontSize(12.5);
    m_name->setMinWidth(std::nullopt);
    // The field asks to be edited and the row switches the state. Cancelling leaves the editing
    // state without touching the store.
    connect(m_name, &InlineRenameField::beginEdit, this, [this] { m_name->setEditing(true); });
    connect(m_name, &InlineRenameField::committed, this, &QuickCutRow::commitRename);
    connect(m_name, &InlineRenameField::cancelled, this, [this] { m_name->setEditing(false); });

    m_range = new QWidget(this);
    auto *range = new QHBoxLayout(m_range);
    range->setContentsMargins(0, 0, 0, 0);
    range->setSpacing(2);
    // The stretch in front pushes the times to the right edge of the fixed-width column, whatever
    // their length.
    range->addStretch(1);
    auto *start = new PlainCell(textPainter(Qt::AlignRight), m_range);
    connect(start, &QAbstractButton::clicked, this, [this] { jump(m_content.visible.segment.start); });
    m_start = start;
    m_arrow = new QLabel(QStringLiteral("→"), m_range);
    m_arrow->setFont(Typography::caption());
    auto *end = new PlainCell(textPainter(Qt::AlignLeft), m_range);
    connect(end, &QAbstractButton::clicked, this, [this] { jump(m_content.visible.segment.end); });
    m_end = end;
    range->addWidget(m_start);
    range->addWidget(m_arrow);
    range->addWidget(m_end);

    // The export button and the discarded label share this column. refresh shows exactly one of
    // them, so the columns after it do not move when a segment is discarded.
    m_exportColumn = new QWidget(this);
    auto *exportLayout = new QHBoxLayout(m_exportColumn);
    exportLayout->setContentsMargins(0, 0, 0, 0);
    AppButtonStyle exportStyle = AppButtonStyle::quiet().withSize(ButtonSize::sm).withShape(ButtonShape::bare);
    m_export = new AppButton(QString(), exportStyle, m_exportColumn);
    m_export->setFocusPolicy(Qt::NoFocus);
    m_export->setFixedHeight(22);
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        // The menu is built at each click, so it offers the presets as they are then. popup()
        // returns at once and the choice arrives through the actions' signals.
        QMenu *menu = makeExportMenu();
        menu->popup(m_export->mapToGlobal(QPoint(0, m_export->height())));
    });
    m_discardedLabel = new QLabel(L10n::text(L10nKeys::Segment::discarded), m_exportColumn);
    m_discardedLabel->setFont(Typography::caption());
    m_discardedLabel->setAlignment(Qt::AlignCenter);
    m_discardedLabel->setTextFormat(Qt::PlainText);
    exportLayout->addWidget(m_export);
    exportLayout->addWidget(m_discardedLabel);

    AppButtonStyle discardStyle = AppButtonStyle::quiet().withSize(ButtonSize::sm).withShape(ButtonShape::icon);
    m_discard = new AppButton(QString(), discardStyle, this);
    m_discard->setFocusPolicy(Qt::NoFocus);
    m_discard->setFixedSize(kDiscardWidth, kDiscardWidth);
    connect(m_discard, &QAbstractButton::clicked, this, [this] {
        if (m_env.cutPointStore)
            m_env.cutPointStore->toggleDiscardSegment(m_content.visible.segment.id);
    });

    m_layout->addWidget(m_position);
    m_layout->addWidget(m_group);
    m_layout->addWidget(m_duration);
    m_layout->addWidget(m_name, 1, Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addWidget(m_range);
    m_layout->addWidget(m_exportColumn);
    m_layout->addWidget(m_discard);

    // The export label is worked out from the preset list, so it has to be written again when that
    // list changes.
    if (m_env.presetStore)
        connect(m_env.presetStore, &UserPresetStore::presetsChanged, this, &QuickCutRow::refresh);
    relayout();
}

// The sheet is parented to the top-level window, so Qt does not delete it along with the row as it
// does the menu. Its callbacks capture the row.
QuickCutRow::~QuickCutRow()
{
    // The sheet is a window of its own; it must not outlive the row it writes to.
    if (m_sheet)
        delete m_sheet.data();
}

void QuickCutRow::setContent(const Content &content)
{
    // Compared by id, not by content: new sizes or times for segment 4 keep its menu open, while
    // going from segment 4 to segment 7 closes it. The first call counts as a change, whatever id
    // the default content carries.
    const bool segmentChanged = !m_hasContent || content.visible.segment.id != m_content.visible.segment.id;
    m_content = content;
    m_hasContent = true;
    if (segmentChanged)
        closeTransients();
    // relayout goes first because refresh shortens the export label to the column width set there.
    relayout();
    refresh();
}

// Empty both when the segment has no settings of its own and when the index is not in the store.
// The index dates from the last setContent and the store's list may have become shorter since,
// hence the range check.
std::optional<SegmentExportSettings> QuickCutRow::exportSettings() const
{
    const CutPointStore *cuts = m_env.cutPointStore;
    const int index = m_content.visible.index;
    if (!cuts || index < 0 || index >= cuts->segments().size())
        return std::nullopt;
    return cuts->segments().at(index).exportSettings.toOptional();
}

bool QuickCutRow::isDiscarded() const
{
    const CutPointStore *cuts = m_env.cutPointStore;
    const int index = m_content.visible.index;
    return cuts && index >= 0 && index < cuts->segments().size() && cuts->segments().at(index).isDiscarded;
}

QuickCutLayout::Track QuickCutRow::track() const
{
    return QuickCutLayout::track(m_content.visible.position, m_content.visible.index, m_content.activeIndex,
                                 m_content.segmentCount);
}

QString QuickCutRow::exportLabel() const
{
    // Static, so that an empty list is at hand for the whole run and need not be built for each
    // label.
    static const QList<UserExportPreset> none;
    return SegmentExportSummary::rowLabel(exportSettings(), m_env.presetStore ? m_env.presetStore->presets() : none);
}

void QuickCutRow::relayout()
{
    const bool compact = m_content.isCompact;
    m_layout->setSpacing(compact ? 4 : 8);
    m_layout->setContentsMargins(compact ? 8 : 12, 0, compact ? 8 : 12, 0);
    // The compact state has to be set before the size hint is read, since the hint gives the cell
    // its width. The chip is in no layout, so it is placed by hand, centred in the row's height.
    m_groupChip->setCompact(compact);
    const QSize chip = m_groupChip->sizeHint();
    m_group->setFixedWidth(chip.width());
    m_groupChip->setGeometry(0, (kRowHeight - chip.height()) / 2, chip.width(), chip.height());
    // A positive width means a fixed name column. Otherwise the limits left by an earlier
    // setFixedWidth are lifted again and the name takes the free space; without that the field
    // would stay at its old width.
    if (m_content.nameWidth > 0) {
        m_name->setFixedWidth(m_content.nameWidth);
        m_layout->setStretchFactor(m_name, 0);
    } else {
        m_name->setMinimumWidth(0);
        m_name->setMaximumWidth(QWIDGETSIZE_MAX);
        m_layout->setStretchFactor(m_name, 1);
    }
    m_range->setFixedWidth(compact ? kCompactRangeWidth : kRangeWidth);
    m_arrow->setVisible(!compact);
    m_end->setVisible(!compact);
    const int exportWidth = compact ? 54 : 62;
    // The column and both of its widgets get the same width, 54 or 62, so switching between button
    // and label moves nothing.
    m_exportColumn->setFixedWidth(exportWidth);
    m_export->setFixedWidth(exportWidth);
    m_discardedLabel->setFixedWidth(exportWidth);
}

void QuickCutRow::refresh()
{
    const CutPointStore *cuts = m_env.cutPointStore;
    const CutSegment &segment = m_content.visible.segment;
    const int index = m_content.visible.index;
    const bool known = cuts && index >= 0 && index < cuts->segments().size();
    // For an index the store does not know, fresh default properties stand in, so the rest of the
    // method needs no further checks for a missing segment.
    const SegmentProperties properties = known ? cuts->segments().at(index) : SegmentProperties(index);
    const bool discarded = properties.isDiscarded;

    const QString jumpStart = L10n::text(L10nKeys::SegmentList::jumpStartHelp);
    m_position->setEnabled(!discarded);
    m_position->setToolTip(jumpStart);
    m_position->setAccessibleName(positionLabel(m_content.visible.position));
    m_position->setAccessibleDescription(jumpStart);

    m_groupChip->setLetter(properties.groupId);
    // The letter is dereferenced only where groupId holds a value; an ungrouped segment gets the
    // general help text and its own accessible name instead.
    const QString groupText = properties.groupId
        ? L10n::text(L10nKeys::Segment::groupHelp, {*properties.groupId})
        : QString();
    m_group->setToolTip(properties.groupId ? groupText : L10n::text(L10nKeys::Segment::groupPickerHelp));
    m_group->setAccessibleName(properties.groupId ? groupText : L10n::text(L10nKeys::Segment::groupUngrouped));

    // An end before the start counts as zero: a segment from 12 to 10 shows a duration of 0, not
    // of -2.
    m_duration->setText(TimeUtils::formatClock(std::max(segment.end - segment.start, 0.0)));
    m_duration->setEnabled(!discarded);
    m_duration->setToolTip(jumpStart);
    m_duration->setAccessibleDescription(jumpStart);

    m_name->setName(cuts ? cuts->segmentDisplayName(segment.id) : QString());
    m_name->setIdleColor(isCurrent() ? Palette::textPrimary() : Palette::textSecondary());
    m_name->setStrikethrough(discarded);
    m_name->setPlaceholder(L10n::text(L10nKeys::Segment::namePlaceholder));
    // A default-named segment starts editing from an empty field.
    m_name->setEditingStartText(properties.name ? std::nullopt : std::optional<QString>(QString()));
    m_name->setToolTip(L10n::text(L10nKeys::Segment::renameHelp));

    const QFontMetrics times(timeFont());
    m_start->setText(TimeUtils::formatClock(segment.start));
    m_end->setText(TimeUtils::formatClock(segment.end));
    // Each time is as wide as its text plus 2, up to a limit. In the wide layout the limit is 132
    // / 2 = 66: a text of 40 gets 42, a text of 80 gets 66 and is elided when painted. In the
    // compact layout the end is hidden and the start may use the whole 56.
    m_start->setFixedWidth(std::min(times.horizontalAdvance(m_start->text()) + 2,
                                    m_content.isCompact ? kCompactRangeWidth : kRangeWidth / 2));
    m_end->setFixedWidth(std::min(times.horizontalAdvance(m_end->text()) + 2, kRangeWidth / 2));
    for (QAbstractButton *time : {m_start, m_end})
        time->setEnabled(!discarded);
    m_start->setToolTip(jumpStart);
    m_start->setAccessibleDescription(jumpStart);
    const QString jumpEnd = L10n::text(L10nKeys::SegmentList::jumpEndHelp);
    m_end->setToolTip(jumpEnd);
    m_end->setAccessibleDescription(jumpEnd);
    // The arrow is a plain label and not a cell, so it does not get the cells' fading; on a
    // discarded segment its colour is thinned to 0.4 instead.
    QPalette arrow = m_arrow->palette();
    arrow.setColor(QPalette::WindowText, Palette::withOpacity(Palette::textSecondary(), discarded ? 0.4 : 1.0));
    m_arrow->setPalette(arrow);

    const QString label = exportLabel();
    // relayout fixed the column's width, so its maximum is the true width even before the layout
    // has run. Less 6, that leaves 56 for the text in the wide layout and 48 in the compact one.
    // The tooltip and the accessible name keep the full label.
    m_export->setText(QFontMetrics(AppButton::labelFont(m_export->buttonStyle()))
                          .elidedText(label, Qt::ElideRight, m_exportColumn->maximumWidth() - 6));
    m_export->setToolTip(properties.exportSettings ? L10n::text(L10nKeys::Segment::exportHelp, {label})
                                                   : L10n::text(L10nKeys::Segment::exportHelpDefault));
    m_export->setAccessibleName(label);
    m_export->setVisible(!discarded);
    m_discardedLabel->setText(L10n::text(L10nKeys::Segment::discarded));
    QPalette tertiary = m_discardedLabel->palette();
    tertiary.setColor(QPalette::WindowText, Palette::textTertiary());
    m_discardedLabel->setPalette(tertiary);
    m_discardedLabel->setVisible(discarded);

    // The present style is copied and only its variant replaced, which keeps the size and shape
    // chosen in the constructor.
    AppButtonStyle discardStyle = m_discard->buttonStyle();
    discardStyle.variant = discarded ? ButtonVariant::danger : ButtonVariant::quiet;
    m_discard->setButtonStyle(discardStyle);
    m_discard->setSystemImage(discarded ? QStringLiteral("trash.slash.fill") : QStringLiteral("trash"));
    m_discard->setToolTip(L10n::text(discarded ? L10nKeys::Segment::undiscardHelp : L10nKeys::Segment::discardHelp));
    m_discard->setAccessibleName(L10n::text(discarded ? L10nKeys::Segment::undiscard : L10nKeys::Segment::discardLabel));
    // The row's background and the position cell's track are drawn from the row's state, not from
    // a property set above, so a repaint has to be asked for.
    update();
}

void QuickCutRow::jump(double seconds)
{
    // The list does not scroll itself for a jump made from over the player.
    if (m_env.cutPointStore)
        m_env.cutPointStore->goToCutPoint(seconds, false);
}

void QuickCutRow::commitRename(const QString &text)
{
    // Line breaks are not trimmed: only the spaces and tabs typed around a name.
    qsizetype first = 0;
    qsizetype last = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // For two spaces, "Intro" and a tab, first stops at 2 and last at 7, which leaves the five
    // letters. For three spaces first runs up to last at 3, the second loop does not start and the
    // result is empty. The comparison of first and last also keeps at() inside the text.
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    const QString trimmed = text.mid(first, last - first);
    // An empty result is passed on as no name at all, which clears the segment's own name rather
    // than storing a blank one.
    if (m_env.cutPointStore)
        m_env.cutPointStore->setSegmentName(m_content.visible.segment.id,
                                            trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    m_name->setEditing(false);
    // Reads the display name back from the store, so a cleared name is replaced by whatever the
    // store shows for an unnamed segment.
    refresh();
}

void QuickCutRow::closeTransients()
{
    if (m_groupPopover)
        m_groupPopover->close();
    if (m_sheet)
        m_sheet->reject();
    if (m_menu)
        m_menu->close();
}

void QuickCutRow::openGroupPicker()
{
    if (!m_env.cutPointStore)
        return;
    // A second click replaces the open popover, so there is never more than one for the row.
    if (m_groupPopover)
        m_groupPopover->close();
    // The id is fixed when the popover opens and captured by the callback, so the letter goes to
    // the segment the picker was opened for.
    const int id = m_content.visible.segment.id;
    const int index = m_content.visible.index;
    const std::optional<QString> current = index >= 0 && index < m_env.cutPointStore->segments().size()
        ? m_env.cutPointStore->segments().at(index).groupId
        : std::nullopt;
    // The callback belongs to the picker, not to a connection that ends with the row, so it checks
    // for itself that the row still exists.
    QPointer<QuickCutRow> self(this);
    auto *picker = new SegmentGroupPicker(
        current,
        [self, id](const std::optional<QString> &letter) {
            if (!self)
                return;
            if (self->m_env.cutPointStore)
                self->m_env.cutPointStore->setSegmentGroup(id, letter);
            if (self->m_groupPopover)
                self->m_groupPopover->close();
        },
        m_env.configStore);
    auto *popover = new PlayerPopover(picker, 10, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    m_groupPopover = popover;
    popover->showAt(m_group);
}

QMenu *QuickCutRow::makeExportMenu()
{
    // Deleted outright rather than closed, so the old menu is gone before m_menu takes the new
    // one.
    if (m_menu)
        delete m_menu.data();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    using Entry = SegmentExportMenu::Entry;
    static const QList<UserExportPreset> noPresets;
    const QList<UserExportPreset> &presets = m_env.presetStore ? m_env.presetStore->presets() : noPresets;
    // The preset-manager entry needs both the router, to name the page, and the opener, to show
    // the window.
    const bool offersManager = m_env.settingsRouter && bool(m_env.openWindow);
    // No entry is marked: the column's label already names the current choice.
    const QList<Entry> entries = SegmentExportMenu::entries(
        std::nullopt, presets, m_env.configStore ? m_env.configStore->hiddenExportPresets() : QSet<QString>(),
        offersManager);
    const int id = m_content.visible.segment.id;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        // For item, divider, heading, item the divider is skipped and the heading's line is the
        // only one. A divider in last place has no follower to look at and is added.
        if (entry.kind == Entry::Kind::divider) {
            // A heading draws its own separator.
            if (i + 1 < entries.size() && entries.at(i + 1).kind == Entry::Kind::heading)
                continue;
            menu->addSeparator();
            continue;
        }
        if (entry.kind == Entry::Kind::heading) {
            menu->addSection(entry.title);
            continue;
        }
        QAction *action = menu->addAction(entry.title);
        // The entry is copied into the callback because the list it comes from is gone when this
        // method returns, long before an action is chosen.
        connect(action, &QAction::triggered, this, [this, entry, id] {
            if (entry.kind == Entry::Kind::custom) {
                openCustomSheet();
                return;
            }
            if (entry.kind == Entry::Kind::presetManager) {
                openTemplateSettings();
                return;
            }
            if (!m_env.cutPointStore || !m_env.videoStore)
                return;
            static const QList<UserExportPreset> none;
            // Held in a local variable because settingsFor takes a pointer to the value; the
            // pointer is null when there is no video information.
            const std::optional<VideoInfo> info = m_env.videoStore->videoInfo();
            const auto settings = SegmentExportMenu::settingsFor(
                entry, m_env.presetStore ? m_env.presetStore->presets() : none, info ? &*info : nullptr);
            // A choice that cannot be built leaves the segment as it is.
            if (settings)
                m_env.cutPointStore->setSegmentExportSettings(id, *settings);
        });
    }
    return menu;
}

void QuickCutRow::openTemplateSettings()
{
    if (!m_env.settingsRouter || !m_env.openWindow)
        return;
    // The page is requested first, so the router already holds it when the window opens.
    m_env.settingsRouter->setRequestedPage(SettingsPage::myPresets);
    m_env.openWindow(AuxiliaryWindow::settingsId);
}

void QuickCutRow::openCustomSheet()
{
    // onConfirm below uses the cut-point store without asking again and relies on this check.
    if (!m_env.cutPointStore || !m_env.videoStore)
        return;
    if (m_sheet)
        delete m_sheet.data();
    ExportParamsSheet::Input input;
    input.videoInfo = m_env.videoStore->videoInfo();
    // Settings that only name a choice (master, audio, proxy, an unknown
    // preset) or that kept unreadable values are no starting point.
    const std::optional<SegmentExportSettings> current = exportSettings();
    // Only settings with real values of their own prefill the sheet. A segment set to proxy, for
    // example, opens it without starting values, just as one with no settings does.
    if (current && current->type != ExportType::master && current->type != ExportType::audio
        && current->type != ExportType::proxy && current->type != ExportType::unknownPreset
        && !current->preservedRawSettings)
        input.defaultValues = current;
    input.estimatedDuration = m_content.visible.segment.duration;
    input.mode = ExportParamsSheet::Mode::segmentCustom;

    const int id = m_content.visible.segment.id;
    ExportParamsSheet::Callbacks callbacks;
    // The choice is written before the sheet closes. m_sheet is looked up when the callback runs,
    // since the sheet does not exist yet when the callback is made.
    callbacks.onConfirm = [this, id](const SegmentExportSettings &settings) {
        m_env.cutPointStore->setSegmentExportSettings(id, settings);
        if (m_sheet)
            m_sheet->accept();
    };
    // Without a preset store the callback stays unset. savePresetAndApply uses that store
    // unchecked, so it must not be called without one.
    if (m_env.presetStore) {
        callbacks.onSavePresetAndApply = [this](const QString &name, const SegmentExportSettings &settings) {
            // Starts the save and does not wait for its outcome: the sheet closes right after, and
            // a failure is reported through the log and the toast.
            savePresetAndApply(name, settings);
            if (m_sheet)
                m_sheet->accept();
        };
    }
    auto *sheet = new ExportParamsSheet(input, callbacks, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // open() shows the sheet modal to its window and returns at once; the result comes back
    // through the callbacks.
    sheet->open();
}

void QuickCutRow::savePresetAndApply(const QString &name, const SegmentExportSettings &settings)
{
    // Kept from before the save starts, because the row may show another segment by the time it
    // ends.
    const int id = m_content.visible.segment.id;
    QCoro::Task<std::optional<UserExportPreset>> adding = m_env.presetStore->add(name, settings);
    // The row is the context of the callback: if it is destroyed before the save ends, the
    // callback does not run and the captured pointer is not used.
    QCoro::connect(std::move(adding), this, [this, id](const std::optional<UserExportPreset> &preset) {
        // A preset that could not be written is gone again: the segment must
        // not point at it, or it would show as lost after a restart.
        if (!preset) {
            qCWarning(AppLog::cutPoint) << "quick-cut: the preset could not be saved; the segment keeps its choice";
            if (m_env.toastStore)
                m_env.toastStore->show(L10n::text(L10nKeys::TemplateManager::writeError),
                                       ToastStore::noticeSeconds, ToastKind::warning);
            return;
        }
        if (!m_env.cutPointStore)
            return;
        const std::optional<VideoInfo> info = m_env.videoStore ? m_env.videoStore->videoInfo() : std::nullopt;
        m_env.cutPointStore->setSegmentExportSettings(
            id, ExportParamsBuilder::userPresetToSegmentExportSettings(*preset, info ? &*info : nullptr, true));
    });
}

void QuickCutRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The panel's rounded corners cut the first and last rows.
    if (QWidget *panel = parentWidget()) {
        QPainterPath clip;
        // The panel's outline is moved into the row's own coordinates. With rows 40 high, the
        // middle one of three sits at 40 and gets a clip from -40 to 80, whose rounded corners lie
        // outside it; the first gets 0 to 120 and is rounded at the top.
        clip.addRoundedRect(QRectF(panel->rect()).translated(-QPointF(pos())), kPanelCornerRadius, kPanelCornerRadius);
        painter.setClipPath(clip);
    }
    const bool dark = Palette::currentScheme() == ColorAppearance::dark;
    // Being current wins over being discarded: a discarded segment under the playhead keeps the
    // active tint and the accent bar. The bar is 3 wide and stays inside the left margin, which is
    // at least 8.
    if (isCurrent())
        painter.fillRect(rect(), Palette::activeSoft());
    else if (isDiscarded())
        painter.fillRect(rect(), Palette::withOpacity(Palette::canvas(), dark ? 0.22 : 0.05));
    if (isCurrent())
        painter.fillRect(QRect(0, 0, kAccentWidth, height()), Palette::active());
}

void QuickCutRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // refresh sets palettes on the child labels only, never on the row, so handling a palette
    // change here does not set off another one. The texts are looked up again there, which covers
    // a new language.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}
