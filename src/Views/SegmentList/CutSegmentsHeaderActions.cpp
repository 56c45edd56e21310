/*
 * Builds the header's batch export button and its "more" menu, with the cut-point badge in front
 * on request. The actions go to the segment list controller; only clearing all cut points first
 * asks here. Signals from the cut-point store, the controller and the video store all lead to
 * refresh(), which works out visibility, enabled state and help text afresh from the controller.
 */
#include "Views/SegmentList/CutSegmentsHeaderActions.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Video/VideoStore.h"
#include "Views/SegmentList/CutSegmentsCutPointBadge.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace Keys = L10nKeys::SegmentList;

CutSegmentsHeaderActions::CutSegmentsHeaderActions(SegmentListEnvironment environment, bool showsCutPointBadge,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
{
    // The controller and its cut-point store are used without a check and must exist; the video
    // store may be null.
    SegmentListController *c = m_env.controller;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (showsCutPointBadge) {
        row->addWidget(new CutSegmentsCutPointBadge(c->cutPointStore(), this));
    }

    m_batch = new AppButton(L10n::text(Keys::batchExport), AppButtonStyle::secondary(), this);
    m_batch->setSystemImage(QStringLiteral("square.and.arrow.up"));
    // A click leaves the keyboard focus where it was; the same holds for the menu button below.
    m_batch->setFocusPolicy(Qt::NoFocus);
    connect(m_batch, &QAbstractButton::clicked, c, &SegmentListController::handleBatchExport);
    row->addWidget(m_batch);

    m_more = new QToolButton(this);
    m_more->setIcon(AppIcons::icon(QStringLiteral("ellipsis")));
    m_more->setAutoRaise(true);
    m_more->setFocusPolicy(Qt::NoFocus);
    // A press anywhere on the button opens the menu, so the indicator arrow is removed below.
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_more->setToolTip(L10n::text(Keys::moreHelp));
    // setMenu() does not take ownership, so the button is made the menu's parent.
    auto *menu = new QMenu(m_more);
    m_extractAudio = menu->addAction(L10n::text(Keys::extractAudioMenu), c, &SegmentListController::handleExtractAudio);
    menu->addSeparator();
    m_clearAll = menu->addAction(L10n::text(Keys::clearCutPointsMenu), this,
                                 &CutSegmentsHeaderActions::showClearAllDialog);
    m_more->setMenu(menu);
    // An entry that opens a dialog or a window takes the pointer away before the
    // button hears it leave, and the button would stay lit; it is unlit once the
    // menu has closed unless the pointer is really over it.
    connect(menu, &QMenu::aboutToHide, m_more, [more = m_more] {
        // The zero delay lets the event loop finish closing the menu before the pointer is
        // checked. With the button as context, the call is dropped if the button is gone by then.
        QTimer::singleShot(0, more, [more] {
            if (more->underMouse() && !more->rect().contains(more->mapFromGlobal(QCursor::pos()))) {
                more->setAttribute(Qt::WA_UnderMouse, false);
                more->update();
            }
        });
    });
    row->addWidget(m_more);

    CutPointStore *cuts = c->cutPointStore();
    connect(cuts, &CutPointStore::cutPointsChanged, this, &CutSegmentsHeaderActions::refresh);
    connect(cuts, &CutPointStore::segmentsChanged, this, &CutSegmentsHeaderActions::refresh);
    connect(c, &SegmentListController::exportAvailabilityChanged, this, &CutSegmentsHeaderActions::refresh);
    if (m_env.videoStore) {
        connect(m_env.videoStore, &VideoStore::videoPathChanged, this, &CutSegmentsHeaderActions::refresh);
        connect(m_env.videoStore, &VideoStore::durationChanged, this, &CutSegmentsHeaderActions::refresh);
    }
    // Sets the first state; the signals above report only later changes.
    refresh();
}

// Visibility and enabled state are separate: without an export requester both export actions
// disappear, while clearing stays and depends only on there being cut points.
void CutSegmentsHeaderActions::refresh()
{
    SegmentListController *c = m_env.controller;
    // Tinted here so that it follows the appearance.
    m_more->setIcon(QIcon(AppIcons::tinted(QStringLiteral("ellipsis"), 16, Palette::textSecondary(), devicePixelRatioF())));
    // Without the export workflow there is nothing these would start.
    const bool canExport = c->exportRequester() != nullptr;
    m_batch->setVisible(canExport);
    m_batch->setEnabled(c->isBatchExportAvailable());
    m_batch->setToolTip(c->batchExportHelp());
    m_extractAudio->setVisible(canExport);
    m_clearAll->setEnabled(!c->cutPointStore()->cutPoints().isEmpty());
}

// Does nothing without cut points or while a dialog is already recorded, so repeated calls do not
// stack dialogs.
void CutSegmentsHeaderActions::showClearAllDialog()
{
    SegmentListController *c = m_env.controller;
    if (c->cutPointStore()->cutPoints().isEmpty() || m_clearDialog)
        return;
    auto *box = new QMessageBox(QMessageBox::NoIcon, L10n::text(Keys::clearCutPointsTitle), c->clearAllMessage(),
                                QMessageBox::NoButton, window());
    // open() returns at once, so the box has to delete itself after closing, and the answer is
    // handled in the finished signal.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton *clear = box->addButton(L10n::text(Keys::clearCutPointsConfirm), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(L10n::text(L10nKeys::Common::cancel), QMessageBox::RejectRole);
    // Return picks cancel, so clearing takes a deliberate choice.
    box->setDefaultButton(cancel);
    // The clicked button is compared because the result code says nothing useful for custom
    // buttons; Escape counts as cancel. The controller is the context and the lambda does not use
    // this widget, so the answer does not depend on the header still being there.
    connect(box, &QMessageBox::finished, c, [c, box, clear] {
        if (box->clickedButton() == clear)
            c->clearAllCutPoints();
    });
    m_clearDialog = box;
    box->open();
}

// Renews the texts that only the constructor sets. The batch button's help and the tinted icon
// come from refresh(), which therefore runs for a language change as well as for a palette change.
void CutSegmentsHeaderActions::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_batch->setText(L10n::text(Keys::batchExport));
        m_more->setToolTip(L10n::text(Keys::moreHelp));
        m_extractAudio->setText(L10n::text(Keys::extractAudioMenu));
        m_clearAll->setText(L10n::text(Keys::clearCutPointsMenu));
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        refresh();
}
