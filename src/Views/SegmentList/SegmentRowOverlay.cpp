#include "Views/SegmentList/SegmentRowOverlay.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/InlineRenameField.h"
#include "DesignSystem/Components/SegmentGroupPicker.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Infrastructure/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Models/SettingsPage.h"
#include "Platform/Widgets/AuxiliaryWindow.h"
#include "Stores/CutPointStore.h"
#include "Stores/SegmentListController.h"
#include "Stores/SettingsRouter.h"
#include "Stores/VideoStore.h"
#include "Views/Export/SegmentExportMenuPopover.h"
#include "Views/SegmentList/SegmentListDelegate.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace Keys = L10nKeys::SegmentList;

namespace {

QToolButton *iconButton(const QString &symbol, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(AppIcons::icon(symbol));
    b->setFixedSize(SegmentListDelegate::buttonSize, SegmentListDelegate::buttonSize);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolButton *timeButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

SegmentRowOverlay::SegmentRowOverlay(SegmentListEnvironment environment, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
{
    m_name = new InlineRenameField(this);
    m_name->setToolTip(L10n::text(L10nKeys::Segment::renameHelp));
    m_group = new QToolButton(this);
    m_group->setAutoRaise(true);
    m_group->setFocusPolicy(Qt::NoFocus);
    m_group->setToolTip(L10n::text(L10nKeys::Segment::groupHelp));
    m_start = timeButton(this);
    m_start->setToolTip(L10n::text(Keys::jumpStartHelp));
    m_end = timeButton(this);
    m_end->setToolTip(L10n::text(Keys::jumpEndHelp));
    m_exportVideo = iconButton(QStringLiteral("square.and.arrow.up"), this);
    m_exportAudio = iconButton(QStringLiteral("waveform"), this);
    m_exportMenu = iconButton(QStringLiteral("slider.horizontal.3"), this);
    m_exportMenu->setToolTip(L10n::text(L10nKeys::Segment::exportHelp));
    m_more = iconButton(QStringLiteral("ellipsis.circle"), this);

    SegmentListController *c = m_env.controller;
    connect(m_name, &InlineRenameField::beginEdit, this, [this, c] { c->beginRename(m_item.segment.id); });
    connect(m_name, &InlineRenameField::committed, this,
            [this, c](const QString &text) { c->commitRename(m_item.segment.id, text); });
    connect(m_name, &InlineRenameField::cancelled, this, [c] { c->cancelRename(); });
    connect(c, &SegmentListController::renameChanged, this, &SegmentRowOverlay::syncRename);
    // The time buttons keep the list where it is: the user is looking at this row.
    connect(m_start, &QToolButton::clicked, this, [this, c] { c->jump(m_item.segment.start, false); });
    connect(m_end, &QToolButton::clicked, this, [this, c] { c->jump(m_item.segment.end, false); });
    connect(m_exportVideo, &QToolButton::clicked, this, [this, c] { c->handleExportSegment(m_item.segment.id); });
    connect(m_exportAudio, &QToolButton::clicked, this, [this, c] { c->handleExtractSegmentAudio(m_item.segment.id); });
    connect(m_exportMenu, &QToolButton::clicked, this, &SegmentRowOverlay::openExportMenu);
    connect(m_group, &QToolButton::clicked, this, &SegmentRowOverlay::openGroupPicker);
    connect(m_more, &QToolButton::clicked, this,
            [this] { openRowMenu(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
}

void SegmentRowOverlay::showItem(const SegmentListModel::Item &item, const QRect &rect, bool compact)
{
    m_item = item;
    setGeometry(rect);
    const SegmentListDelegate::RowGeometry g = SegmentListDelegate::rowGeometry(QRect(QPoint(0, 0), rect.size()), compact);
    const bool discarded = item.hasProperties && item.properties.isDiscarded;
    const bool canExport = m_env.controller->exportRequester() != nullptr;

    m_name->setGeometry(g.name);
    m_name->setName(item.displayName);
    m_name->setEditingStartText(item.hasCustomName ? std::nullopt : std::optional<QString>(QString()));
    m_name->setStrikethrough(discarded && !item.mergeRole);
    m_name->setIdleColor(item.mergeRole == SegmentMergeRole::absorb || (!item.mergeRole && discarded)
                             ? Palette::textTertiary()
                             : Palette::textPrimary());
    syncRename();

    m_group->setGeometry(g.group);
    m_group->setText(item.hasProperties && item.properties.groupId ? *item.properties.groupId : QString());
    if (m_group->text().isEmpty())
        m_group->setIcon(AppIcons::icon(QStringLiteral("rectangle.3.group")));
    else
        m_group->setIcon({});

    const QFont timeFont = Typography::numeric(compact ? Typography::micro() : Typography::caption());
    for (QToolButton *b : {m_start, m_end}) {
        b->setFont(timeFont);
        b->setEnabled(!discarded);
    }
    m_start->setText(TimeUtils::formatTime(item.segment.start));
    m_end->setText(TimeUtils::formatTime(item.segment.end));
    m_start->setGeometry(g.start);
    m_end->setGeometry(g.end);

    int x = g.buttons.left();
    for (QToolButton *b : {m_exportVideo, m_exportAudio, m_exportMenu, m_more}) {
        const bool shown = (b != m_exportVideo && b != m_exportAudio) || canExport;
        b->setVisible(shown);
        b->move(x, g.buttons.top());
        x += SegmentListDelegate::buttonSize + 2;
    }
    m_exportVideo->setToolTip(L10n::text(item.properties.videoExported ? Keys::exportHelpDone : Keys::exportHelp));
    m_exportAudio->setToolTip(L10n::text(item.properties.audioExported ? Keys::audioHelpDone : Keys::audioHelp));
    for (QToolButton *b : {m_exportVideo, m_exportAudio, m_exportMenu})
        b->setEnabled(!discarded);
    show();
    raise();
}

void SegmentRowOverlay::syncRename()
{
    SegmentListController *c = m_env.controller;
    const bool renaming = c->renamingSegmentId() == m_item.segment.id;
    m_name->setEditing(renaming);
    if (renaming && c->renameFocusToken())
        m_name->setFocusRequest(InlineRenameFocusRequest{*c->renameFocusToken()});
}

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
    openRowMenu(event->globalPos());
    event->accept();
}

void SegmentRowOverlay::openRowMenu(const QPoint &globalPos)
{
    SegmentListController *c = m_env.controller;
    const int id = m_item.segment.id;
    const double start = m_item.segment.start;
    const double end = m_item.segment.end;
    const bool discarded = m_item.hasProperties && m_item.properties.isDiscarded;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (c->exportRequester()) {
        menu->addAction(L10n::text(Keys::contextExport), this, [c, id] { c->handleExportSegment(id); })
            ->setEnabled(!discarded);
        menu->addAction(L10n::text(Keys::contextExtractAudio), this, [c, id] { c->handleExtractSegmentAudio(id); })
            ->setEnabled(!discarded);
    }
    menu->addAction(L10n::text(Keys::contextExportSettings), this, [c, id] { c->openCustomParams(id); })
        ->setEnabled(!discarded);
    menu->addSeparator();
    menu->addAction(L10n::text(L10nKeys::Segment::rename), this, [c, id] { c->beginRename(id); });
    menu->addAction(L10n::text(Keys::contextJumpStart), this, [c, start] { c->jump(start, false); });
    menu->addAction(L10n::text(Keys::contextJumpEnd), this, [c, end] { c->jump(end, false); });
    menu->addSeparator();
    menu->addAction(L10n::text(discarded ? Keys::restoreSegment : L10nKeys::Segment::discard), this,
                    [c, id] { c->cutPointStore()->toggleDiscardSegment(id); });
    menu->popup(globalPos);
}

void SegmentRowOverlay::openExportMenu()
{
    SegmentListController *c = m_env.controller;
    const int id = m_item.segment.id;
    SegmentExportMenuPopover::Callbacks callbacks;
    callbacks.onCustomParams = [c, id] { c->openCustomParams(id); };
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
    popover->popUp(m_exportMenu);
}

void SegmentRowOverlay::openGroupPicker()
{
    SegmentListController *c = m_env.controller;
    const int id = m_item.segment.id;
    if (m_picker)
        m_picker->close();
    auto *popup = new QWidget(window(), Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *picker = new SegmentGroupPicker(
        m_item.hasProperties ? m_item.properties.groupId : std::nullopt,
        [c, id, popup](const std::optional<QString> &letter) {
            c->cutPointStore()->setSegmentGroup(id, letter);
            popup->close();
        },
        m_env.configStore, popup);
    picker->move(0, 0);
    popup->resize(picker->sizeHint());
    connect(popup, &QObject::destroyed, c, [c, id] { c->setGroupPickerOpen(id, false); });
    c->setGroupPickerOpen(id, true);
    m_picker = popup;
    popup->move(m_group->mapToGlobal(QPoint(0, m_group->height())));
    popup->show();
}
