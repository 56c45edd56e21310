/*
 * Puts one set of live controls over a single list row and turns clicks on them into calls on the
 * segment list controller or its cut point store. showItem is the way in: it stores the row's
 * item, gets the places from SegmentRowLayout and the looks from the delegate, and refreshes names
 * and tooltips. The button handlers read m_item when they fire, so the same widgets serve
 * whichever row was shown last. The rename state lives in the controller, and syncRename copies it
 * into the name field. Menus and popups are built on demand for the current segment and delete
 * themselves on close.
 */
#include "Views/SegmentList/SegmentRowOverlay.h"

#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/Components/InlineRenameField.h"
#include "DesignSystem/Components/SegmentGroupPicker.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Models/Config/SettingsPage.h"
#include "Planning/SegmentExportMenu.h"
#include "Planning/SegmentExportSummary.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Export/SegmentExportMenuPopover.h"
#include "Views/SegmentList/SegmentListDelegate.h"
#include "Views/SegmentList/SegmentRowButton.h"
#include "Views/SegmentList/SegmentRowLayout.h"

#include <QVBoxLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace Keys = L10nKeys::SegmentList;
using Kind = SegmentRowButton::Kind;

// Creates the controls and their connections once; what depends on the row is left to showItem.
// The delegate is kept as a plain pointer that showItem dereferences, so it must outlive this
// overlay's use.
SegmentRowOverlay::SegmentRowOverlay(SegmentListEnvironment environment, const SegmentListDelegate *delegate,
                                     QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_delegate(delegate)
{
    m_name = new InlineRenameField(this);
    m_name->setToolTip(L10n::text(L10nKeys::Segment::renameHelp));
    m_restore = new SegmentRowButton(Kind::restore, this);
    m_discard = new SegmentRowButton(Kind::discard, this);
    m_exportVideo = new SegmentRowButton(Kind::exportVideo, this);
    m_exportAudio = new SegmentRowButton(Kind::exportAudio, this);
    m_group = new SegmentRowButton(Kind::group, this);
    m_spec = new SegmentRowButton(Kind::spec, this);
    m_start = new SegmentRowButton(Kind::startTime, this);
    m_end = new SegmentRowButton(Kind::endTime, this);
    m_start->setToolTip(L10n::text(Keys::jumpStartHelp));
    m_end->setToolTip(L10n::text(Keys::jumpEndHelp));
    m_restore->setToolTip(L10n::text(Keys::restoreSegment));
    m_restore->setAccessibleName(L10n::text(Keys::restoreSegment));
    m_discard->setToolTip(L10n::text(L10nKeys::Segment::discardHelp));
    m_discard->setAccessibleName(L10n::text(L10nKeys::Segment::discard));
    m_spec->setAccessibleName(L10n::text(Keys::contextExportSettings));

    // The handlers below capture the controller as a raw pointer but reach the segment through
    // m_item, so moving the overlay to another row needs no reconnecting.
    SegmentListController *c = m_env.controller;
    connect(m_name, &InlineRenameField::beginEdit, this, [this, c] { c->beginRename(m_item.segment.id); });
    connect(m_name, &InlineRenameField::committed, this,
            [this, c](const QString &text) { c->commitRename(m_item.segment.id, text); });
    connect(m_name, &InlineRenameField::cancelled, this, [c] { c->cancelRename(); });
    // A rename can also start or end elsewhere, for example from the row menu, so the field
    // follows the controller's signal instead of its own clicks.
    connect(c, &SegmentListController::renameChanged, this, &SegmentRowOverlay::syncRename);
    // The time buttons keep the list where it is: the user is looking at this row.
    connect(m_start, &QAbstractButton::clicked, this, [this, c] { c->jump(m_item.segment.start, false); });
    connect(m_end, &QAbstractButton::clicked, this, [this, c] { c->jump(m_item.segment.end, false); });
    // Both buttons make the same toggle call; the layout decides which of the two has a place for
    // the row's present state.
    for (SegmentRowButton *b : {m_restore, m_discard}) {
        connect(b, &QAbstractButton::clicked, this,
                [this, c] { c->cutPointStore()->toggleDiscardSegment(m_item.segment.id); });
    }
    connect(m_exportVideo, &QAbstractButton::clicked, this, [this, c] { c->handleExportSegment(m_item.segment.id); });
    connect(m_exportAudio, &QAbstractButton::clicked, this,
            [this, c] { c->handleExtractSegmentAudio(m_item.segment.id); });
    connect(m_spec, &QAbstractButton::clicked, this, &SegmentRowOverlay::openExportMenu);
    connect(m_group, &QAbstractButton::clicked, this, &SegmentRowOverlay::openGroupPicker);
}

// Moves the overlay onto a row and refreshes what depends on the item. It can be called again for
// the same row after its data, hover state or merge role has changed.
void SegmentRowOverlay::showItem(const SegmentListModel::Item &item, const QRect &rect, bool compact, bool rowHovered)
{
    m_item = item;
    setGeometry(rect);
    // The row rect is in the parent's coordinates, but the controls are children of this overlay,
    // so the layout is computed from origin (0, 0) with the same size.
    const SegmentRowLayout g
        = SegmentRowLayout::compute(QRect(QPoint(0, 0), rect.size()), m_delegate->layoutInput(item, compact));
    // The properties count only when hasProperties is set; a row without them is treated as not
    // discarded, not exported and not in a group.
    const bool discarded = item.hasProperties && item.properties.isDiscarded;

    m_name->setGeometry(g.name);
    m_name->setName(item.displayName);
    // A display name that is not custom is not offered as text to edit: the field gets an empty
    // start text. With a custom name no override is passed.
    m_name->setEditingStartText(item.hasCustomName ? std::nullopt : std::optional<QString>(QString()));
    // A merge role outranks the discarded look. A discarded row with no role is struck through and
    // dim; the same row with a role other than absorb is drawn plain in the primary colour, and
    // with absorb it is dim but not struck through.
    m_name->setStrikethrough(discarded && !item.mergeRole);
    m_name->setIdleColor(item.mergeRole == SegmentMergeRole::absorb || (!item.mergeRole && discarded)
                             ? Palette::textTertiary()
                             : Palette::textPrimary());
    // Runs after the name and start text are set, so a field that enters editing here already
    // holds this row's values.
    syncRename();

    // A null rect from the layout means the row has no such control, as with the end time in a
    // compact row. The button is then hidden and keeps its old geometry and look, which are
    // refreshed once it has a place again.
    const auto place = [&](SegmentRowButton *b, const QRect &r) {
        b->setVisible(!r.isNull());
        if (!r.isNull()) {
            b->setGeometry(r);
            b->setLook(m_delegate->look(b->kind(), item, compact, rowHovered));
        }
    };
    place(m_restore, g.restore);
    place(m_discard, g.discard);
    place(m_exportVideo, g.exportVideo);
    place(m_exportAudio, g.exportAudio);
    place(m_group, g.group);
    place(m_spec, g.spec);
    place(m_start, g.start);
    place(m_end, g.end);
    // Jumping to a time is turned off for a discarded segment, though its times stay in place.
    for (SegmentRowButton *b : {m_start, m_end})
        b->setEnabled(!discarded);

    const bool videoDone = item.hasProperties && item.properties.videoExported;
    const bool audioDone = item.hasProperties && item.properties.audioExported;
    m_exportVideo->setToolTip(L10n::text(videoDone ? Keys::exportHelpDone : Keys::exportHelp));
    // The tooltip doubles as the accessible name, so it must be set first; the audio button below
    // follows the same order.
    m_exportVideo->setAccessibleName(m_exportVideo->toolTip());
    m_exportAudio->setToolTip(L10n::text(audioDone ? Keys::audioHelpDone : Keys::audioHelp));
    m_exportAudio->setAccessibleName(m_exportAudio->toolTip());
    // True only when the optional group holds a letter, which makes the dereference in the tooltip
    // valid.
    const bool grouped = item.hasProperties && item.properties.groupId;
    m_group->setToolTip(grouped ? L10n::text(L10nKeys::Segment::groupHelp, {*item.properties.groupId})
                                : L10n::text(L10nKeys::Segment::groupPickerHelp));
    m_group->setAccessibleName(grouped ? m_group->toolTip() : L10n::text(L10nKeys::Segment::groupUngrouped));
    // Stays empty when the segment has no export settings of its own, and the summary then gets
    // nullopt.
    std::optional<SegmentExportSettings> settings;
    if (item.hasProperties && item.properties.exportSettings)
        settings = *item.properties.exportSettings;
    m_spec->setToolTip(SegmentExportSummary::tooltip(settings));
    show();
    raise();
}

// Brings the name field in line with the controller's rename state. It runs on renameChanged and
// from showItem, so an overlay moved away from the renamed row leaves editing mode, and one moved
// onto it enters it.
void SegmentRowOverlay::syncRename()
{
    SegmentListController *c = m_env.controller;
    const bool renaming = c->renamingSegmentId() == m_item.segment.id;
    m_name->setEditing(renaming);
    // The token is optional, so focus is requested only while this row is being renamed and the
    // controller has supplied one.
    if (renaming && c->renameFocusToken())
        m_name->setFocusRequest(InlineRenameFocusRequest{*c->renameFocusToken()});
}

// Gets the presses that no child control has taken. Buttons other than the left go to the base
// class, which ignores the event so that the parent can have it.
void SegmentRowOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A click on the row plays from its start and lets the list centre it.
        m_env.controller->jump(m_item.segment.start, true);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SegmentRowOverlay::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() expects screen coordinates, hence the global position.
    openRowMenu(event->globalPos());
    event->accept();
}

// Fills the menu with the export entries in order. The segment id is copied, so a choice still
// goes to the segment the menu was built for if the overlay has since moved to another row.
void SegmentRowOverlay::addExportChoices(QMenu *menu)
{
    using Entry = SegmentExportMenu::Entry;
    SegmentListController *c = m_env.controller;
    const int id = m_item.segment.id;
    // Static, so the reference below has an empty list to bind to when there is no preset store,
    // and the lambda can use it without capturing it.
    static const QList<UserExportPreset> noPresets;
    const QList<UserExportPreset> &presets = m_env.presetStore ? m_env.presetStore->presets() : noPresets;
    // The presetManager branch below uses the router and the window function unchecked, so it
    // relies on this flag keeping that entry out of the list when either is absent.
    const bool offersManager = m_env.settingsRouter && bool(m_env.openWindow);
    // No entry is marked: the row's export label already names the choice.
    const QList<Entry> entries = SegmentExportMenu::entries(
        std::nullopt, presets, m_env.configStore ? m_env.configStore->hiddenExportPresets() : QSet<QString>(),
        offersManager);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        if (entry.kind == Entry::Kind::divider) {
            // For a divider directly followed by a heading, addSection alone draws the line;
            // adding a separator too would double it. The size check keeps a divider in last place
            // from reading past the end.
            if (i + 1 < entries.size() && entries.at(i + 1).kind == Entry::Kind::heading)
                continue; // a heading draws its own separator
            menu->addSeparator();
            continue;
        }
        if (entry.kind == Entry::Kind::heading) {
            menu->addSection(entry.title);
            continue;
        }
        QAction *action = menu->addAction(entry.title);
        SettingsRouter *router = m_env.settingsRouter;
        auto open = m_env.openWindow;
        VideoStore *video = m_env.videoStore;
        // The store may be gone by the time an entry is chosen. The QPointer then reads as null
        // and the empty list is used.
        QPointer<UserPresetStore> presetStore = m_env.presetStore;
        // With the controller as context, the connection ends when the controller is destroyed.
        // The entry is captured by value because the list it comes from is local.
        connect(action, &QAction::triggered, c, [c, entry, id, router, open, video, presetStore] {
            if (entry.kind == Entry::Kind::custom) {
                c->openCustomParams(id);
                return;
            }
            if (entry.kind == Entry::Kind::presetManager) {
                router->setRequestedPage(SettingsPage::myPresets);
                open(AuxiliaryWindow::settingsId);
                return;
            }
            // Video info and presets are read when the entry is chosen, not when the menu is
            // built, so the settings fit the video loaded at that moment. The pointer passed on
            // refers to this local copy and is valid just for the call.
            const std::optional<VideoInfo> info = video ? video->videoInfo() : std::nullopt;
            const auto settings = SegmentExportMenu::settingsFor(
                entry, presetStore ? presetStore->presets() : noPresets, info ? &*info : nullptr);
            // A choice that cannot be built leaves the segment as it is.
            if (settings)
                c->cutPointStore()->setSegmentExportSettings(id, *settings);
        });
    }
}

// Returns a menu that is a child of this overlay and deletes itself on close, so a caller must not
// keep the pointer after that. Id and times are copied here, so the actions that capture them stay
// with this segment.
QMenu *SegmentRowOverlay::makeRowMenu()
{
    SegmentListController *c = m_env.controller;
    const int id = m_item.segment.id;
    const double start = m_item.segment.start;
    const double end = m_item.segment.end;
    const bool discarded = m_item.hasProperties && m_item.properties.isDiscarded;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Without the export workflow there is nothing these would start.
    if (c->exportRequester()) {
        menu->addAction(L10n::text(Keys::contextExport), c, [c, id] { c->handleExportSegment(id); });
        menu->addAction(L10n::text(Keys::contextExtractAudio), c, [c, id] { c->handleExtractSegmentAudio(id); });
    }
    addExportChoices(menu->addMenu(L10n::text(Keys::contextExportSettings)));
    menu->addAction(L10n::text(L10nKeys::Segment::groupContextSet), this, [this] { openGroupPicker(); });
    menu->addSeparator();
    // The label follows the state at the time of building, while the action toggles whatever state
    // the segment has when it is chosen.
    menu->addAction(L10n::text(discarded ? L10nKeys::Segment::undiscard : L10nKeys::Segment::discardLabel), c,
                    [c, id] { c->cutPointStore()->toggleDiscardSegment(id); });
    menu->addAction(L10n::text(L10nKeys::Segment::rename), c, [c, id] { c->beginRename(id); });
    menu->addSeparator();
    menu->addAction(L10n::text(Keys::contextJumpStart), c, [c, start] { c->jump(start, false); });
    menu->addAction(L10n::text(Keys::contextJumpEnd), c, [c, end] { c->jump(end, false); });
    return menu;
}

void SegmentRowOverlay::openRowMenu(const QPoint &globalPos)
{
    // popup() returns at once, so the menu's lifetime rests on its delete-on-close attribute.
    makeRowMenu()->popup(globalPos);
}

// Opens the export choices under the control of a popover that writes to the cut point store for
// this segment id.
void SegmentRowOverlay::openExportMenu()
{
    SegmentListController *c = m_env.controller;
    const int id = m_item.segment.id;
    SegmentExportMenuPopover::Callbacks callbacks;
    callbacks.onCustomParams = [c, id] { c->openCustomParams(id); };
    // Without both a router and a way to open windows the callback stays unset, so there is no
    // half-working route to the preset page.
    if (m_env.settingsRouter && m_env.openWindow) {
        SettingsRouter *router = m_env.settingsRouter;
        auto open = m_env.openWindow;
        callbacks.openPresetManager = [router, open] {
            router->setRequestedPage(SettingsPage::myPresets);
            open(AuxiliaryWindow::settingsId);
        };
    }
    auto *popover = new SegmentExportMenuPopover(c->cutPointStore(), m_env.videoStore, m_env.presetStore,
                                                 m_env.configStore, id, callbacks, window());
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->popUp(m_spec);
}

// Opens the group choice for the current segment at the group button. A picker left open from
// before is closed first, so that this overlay has one at a time.
void SegmentRowOverlay::openGroupPicker()
{
    SegmentListController *c = m_env.controller;
    const int id = m_item.segment.id;
    if (m_picker)
        m_picker->close();
    // Owned by the window and not by the overlay, so deleting the overlay does not take the popup
    // with it.
    auto *popup = new QWidget(window(), Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The picker closes before the choice is applied.
    auto *picker = new SegmentGroupPicker(
        m_item.hasProperties ? m_item.properties.groupId : std::nullopt,
        [c, id, popup](const std::optional<QString> &letter) {
            // Closing from inside the picker's own callback works because delete-on-close defers
            // the deletion to the event loop; the picker still exists while this runs.
            popup->close();
            c->cutPointStore()->setSegmentGroup(id, letter);
        },
        m_env.configStore, popup);
    auto *fit = new QVBoxLayout(popup);
    fit->setContentsMargins(0, 0, 0, 0);
    fit->addWidget(picker);
    // Tied to destruction, so the open mark is cleared however the popup goes away, by a choice or
    // by a click outside it.
    connect(popup, &QObject::destroyed, c, [c, id] { c->setGroupPickerOpen(id, false); });
    c->setGroupPickerOpen(id, true);
    // m_picker is a QPointer and turns null when the popup deletes itself, which keeps the check
    // above valid.
    m_picker = popup;
    AnchoredPopup::show(popup, m_group, {0});
}
