/*
 * Keeps the flag and the waiting callbacks in a state shared by a token's copies. cancel() sets
 * the flag and takes the callbacks under the mutex, and onCancel() checks the flag under the same
 * mutex, so a callback is either stored in time or run at once, never lost in between. Id 0 means
 * nothing was stored, and removal ignores it.
 */
#include "Foundation/CancellationToken.h"

#include "Foundation/CancellationError.h"

#include <QMetaObject>
#include <QMutex>

#include <atomic>
#include <map>

struct CancellationToken::State {
    std::atomic<bool> cancelled{false};
    // Changed only while none() builds its state, before anyone shares it, so it is read without
    // the mutex.
    bool cancellable = true;
    QMutex mutex;
    quint64 nextId = 1;
    struct Entry {
        std::function<void()> callback;
        QPointer<QObject> context;
        // Tells a context that has been destroyed from one never given, as the pointer is null in
        // both cases.
        bool hasContext = false;
    };
    std::map<quint64, Entry> callbacks;
};

namespace {

void invoke(std::function<void()> callback, const QPointer<QObject> &context, bool hasContext)
{
    if (!hasContext) {
        callback();
        return;
    }
    if (!context)
        return;
    // Runs directly when the context lives on the current thread, and is queued to its thread
    // otherwise.
    QMetaObject::invokeMethod(context.data(), std::move(callback), Qt::AutoConnection);
}

} // namespace

CancellationToken::CancellationToken() : m_state(std::make_shared<State>()) {}

CancellationToken::CancellationToken(std::shared_ptr<State> state) : m_state(std::move(state)) {}

CancellationToken CancellationToken::none()
{
    static const std::shared_ptr<State> never = [] {
        auto s = std::make_shared<State>();
        s->cancellable = false;
        return s;
    }();
    return CancellationToken(never);
}

void CancellationToken::cancel()
{
    if (!m_state->cancellable)
        return;
    std::map<quint64, State::Entry> toRun;
    {
        QMutexLocker lock(&m_state->mutex);
        // Only the first caller gets false back, so the callbacks run once however many threads
        // cancel.
        if (m_state->cancelled.exchange(true))
            return;
        toRun.swap(m_state->callbacks);
    }
    // The mutex is free by now, so a callback may use this token again. The map's rising ids give
    // the order of registration.
    for (auto &[id, entry] : toRun)
        invoke(std::move(entry.callback), entry.context, entry.hasContext);
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled.load();
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancellationError();
}

CancellationToken CancellationToken::linkedWith(const CancellationToken &other) const
{
    CancellationToken linked;
    // The linked token holds no reference back to itself through its parents'
    // callbacks beyond their lifetime; a weak pointer avoids keeping it alive.
    std::weak_ptr<State> weak = linked.m_state;
    auto cancelLinked = [weak] {
        if (auto s = weak.lock())
            CancellationToken(s).cancel();
    };
    // If a parent is already cancelled, this runs at once and the linked token is returned
    // cancelled.
    onCancel(cancelLinked);
    other.onCancel(cancelLinked);
    return linked;
}

quint64 CancellationToken::onCancel(std::function<void()> callback, QObject *context) const
{
    if (!m_state->cancellable)
        return 0;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->cancelled.load()) {
            const quint64 id = m_state->nextId++;
            m_state->callbacks.emplace(id, State::Entry{std::move(callback), context, context != nullptr});
            return id;
        }
    }
    invoke(std::move(callback), context, context != nullptr);
    return 0;
}

void CancellationToken::removeCallback(quint64 id) const
{
    if (id == 0)
        return;
    QMutexLocker lock(&m_state->mutex);
    // Once cancel() has taken the map there is nothing here to erase, and a callback it took still
    // runs.
    m_state->callbacks.erase(id);
}

CancellationRegistration::CancellationRegistration(const CancellationToken &token,
                                                   std::function<void()> callback, QObject *context)
    : m_token(token), m_id(token.onCancel(std::move(callback), context))
{
}

CancellationRegistration::~CancellationRegistration()
{
    m_token.removeCallback(m_id);
}
