/*
 * Turns snapshots of the export's state into one card at a time. setSnapshot asks
 * ProgressWindowContent which card the flags call for, has showCard replace the old one if the
 * card or its content changed, and passes progress on to a live progress card. After showCard at
 * most one of the three card pointers is set, and painting and key handling go by them. The cards'
 * signals end in the actions given at construction.
 */
#include "Views/Export/ProgressWindow.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Export/ExportOverwriteCard.h"
#include "Views/Export/ExportProgressCard.h"
#include "Views/Export/ExportResultCard.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

using ProgressWindowContent::Card;

ProgressWindowContent::Status ProgressWindowSnapshot::status() const
{
    // Only presence is passed on, so a message that is set but empty still counts as a message.
    // The failure receipt and the proxy flag play no part in choosing the card.
    ProgressWindowContent::Status s;
    s.isExporting = isExporting;
    s.isProgressWindowHidden = isProgressWindowHidden;
    s.hasOverwriteCandidate = overwritePaths.has_value();
    s.hasCompletionMessage = completionMessage.has_value();
    s.hasCompletionReceipt = completionReceipt.has_value();
    s.hasErrorMessage = errorMessage.has_value();
    return s;
}

ProgressWindow::ProgressWindow(ProgressWindowActions actions, const ConfigStore *configStore, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_config(configStore)
{
    setObjectName(QStringLiteral("progressWindow"));
    setFocusPolicy(Qt::StrongFocus);
    setMaximumWidth(560);
    setMinimumWidth(520);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);
}

void ProgressWindow::setSnapshot(const ProgressWindowSnapshot &snapshot)
{
    const Card next = ProgressWindowContent::card(snapshot.status());
    // Compared while m_snapshot still holds the previous state. A progress tick from 10 to 20
    // percent keeps the same card, so nothing is rebuilt and its buttons keep their focus and
    // hover.
    const bool rebuild = next != m_card || (next == Card::overwrite && snapshot.overwritePaths != m_snapshot.overwritePaths)
        || ((next == Card::completion || next == Card::error) && !sameResult(snapshot, m_snapshot));
    // Stored before showCard, which builds the cards from m_snapshot.
    m_snapshot = snapshot;
    if (rebuild)
        showCard(next);
    // Runs after a rebuild too, so a new progress card gets its first values at once; with another
    // card the pointer is null.
    if (m_progress)
        m_progress->setProgress(snapshot.progress, snapshot.isGeneratingProxy);
}

bool ProgressWindow::sameResult(const ProgressWindowSnapshot &a, const ProgressWindowSnapshot &b)
{
    return a.completionMessage == b.completionMessage && a.completionReceipt == b.completionReceipt
        && a.errorMessage == b.errorMessage && a.failureReceipt == b.failureReceipt;
}

void ProgressWindow::showCard(Card card)
{
    // Taking an item out of the layout does not delete its widget. The old card is hidden at once
    // and deleted later, since this may run inside a signal of that very card.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The QPointers clear themselves only on the real deletion, which is still to come, so they
    // are reset by hand.
    m_progress = nullptr;
    m_overwrite = nullptr;
    m_result = nullptr;
    m_card = card;
    // Wraps a copy of the action with a check, because calling an empty std::function throws.
    const auto call = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    switch (card) {
    case Card::none:
        return;
    case Card::progress:
        m_progress = new ExportProgressCard(this);
        connect(m_progress, &ExportProgressCard::hideRequested, this, call(m_actions.hideProgressWindow));
        connect(m_progress, &ExportProgressCard::cancelRequested, this, call(m_actions.cancelExport));
        m_column->addWidget(m_progress);
        break;
    case Card::overwrite:
        m_overwrite = new ExportOverwriteCard(m_snapshot.overwritePaths.value_or(QStringList()), this);
        connect(m_overwrite, &ExportOverwriteCard::cancelRequested, this, call(m_actions.cancelOverwrite));
        connect(m_overwrite, &ExportOverwriteCard::confirmRequested, this, call(m_actions.confirmOverwrite));
        m_column->addWidget(m_overwrite);
        break;
    case Card::completion:
    case Card::error:
        m_result = card == Card::error
            ? ExportResultCard::failure(m_snapshot.errorMessage, m_snapshot.failureReceipt, m_config, this)
            : ExportResultCard::completion(m_snapshot.completionMessage, m_snapshot.completionReceipt, m_config, this);
        connect(m_result, &ExportResultCard::doneRequested, this,
                call(card == Card::error ? m_actions.dismissError : m_actions.dismissCompletion));
        connect(m_result, &ExportResultCard::openDirectoryRequested, this, [this](const QString &directory) {
            if (m_actions.openDirectory)
                m_actions.openDirectory(directory);
        });
        m_column->addWidget(m_result);
        break;
    }
    // Shown now rather than on the layout's next turn, so the card reads as shown at once.
    QWidget *shown = m_progress ? static_cast<QWidget *>(m_progress)
                                : m_overwrite ? static_cast<QWidget *>(m_overwrite)
                                              : static_cast<QWidget *>(m_result);
    // In a hidden panel the card needs no call of its own: it appears together with its parent.
    if (shown && isVisible())
        shown->show();
    updateGeometry();
}

void ProgressWindow::paintEvent(QPaintEvent *)
{
    QWidget *shown = m_progress ? static_cast<QWidget *>(m_progress)
                                : m_overwrite ? static_cast<QWidget *>(m_overwrite)
                                              : static_cast<QWidget *>(m_result);
    // The shadow falls outside the card, where the card itself cannot paint, so the panel draws it
    // into its own margins. geometry() is already in the panel's coordinates.
    if (!shown || !shown->isVisible())
        return;
    QPainter painter(this);
    Shadow::paint(painter, QRectF(shown->geometry()), ProgressCardFrame::kCornerRadius,
                  Shadow::floating(Palette::currentScheme()));
}

void ProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the key on the number pad.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && m_result) {
        const auto &done = m_result->isFailure() ? m_actions.dismissError : m_actions.dismissCompletion;
        if (done)
            done();
        // Accepted even when the action is empty, so Return does not travel on to a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
