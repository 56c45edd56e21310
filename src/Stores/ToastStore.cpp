/*
 * Shows one message at a time and clears it through a scheduled job. A call to show cancels the
 * waiting job, raises the token, sets kind and text, then schedules a job bound to that token. The
 * setters signal only on a change.
 */
#include "Stores/ToastStore.h"

#include "Foundation/DelayedAction.h"

#include <QPointer>

#include <climits>
#include <cmath>

ToastStore::ToastStore(QObject *parent)
    : ToastStore(Scheduler(DelayedAction::schedule), parent)
{
}

ToastStore::ToastStore(Scheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(std::move(scheduler))
{
}

ToastStore::~ToastStore() = default;

std::chrono::milliseconds ToastStore::delayFor(double durationSeconds)
{
    // Written as a negation because NaN fails the comparison and so lands here too.
    if (!(durationSeconds > 0))
        return std::chrono::milliseconds(0);
    const double ms = durationSeconds * 1000.0;
    // Capped before rounding, so the result fits an int; 2.0 seconds passes through as 2000 ms.
    if (ms >= static_cast<double>(INT_MAX))
        return std::chrono::milliseconds(INT_MAX);
    return std::chrono::milliseconds(std::llround(ms));
}

void ToastStore::show(const QString &message, double durationSeconds, ToastKind kind)
{
    if (m_cancelDismiss) {
        m_cancelDismiss();
        m_cancelDismiss = nullptr;
    }
    const quint64 token = ++m_currentToken;

    // The kind goes first, so listeners to messageChanged already read the kind that belongs to
    // the new text.
    setKind(kind);
    setMessage(message);

    // Only the job of the latest request may clear the toast, also when the
    // cancellation of an earlier job comes too late.
    QPointer<ToastStore> store(this);
    m_cancelDismiss = m_scheduler(delayFor(durationSeconds), this, [store, token] {
        if (!store || store->m_currentToken != token)
            return;
        store->m_cancelDismiss = nullptr;
        store->setMessage(std::nullopt);
    });
}

void ToastStore::setMessage(const std::optional<QString> &message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void ToastStore::setKind(ToastKind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
}
