/*
 * Passes one turn from caller to caller. acquire takes a free turn at once, or parks a waiter in a
 * deque and awaits its promise; releasing a Turn finishes the promise of the first waiter that is
 * not yet settled. Queue and turns share the state by shared pointer, so a turn may outlive the
 * queue. busy stays true while a turn changes hands, so a newcomer cannot slip in ahead of the
 * line.
 */
#include "Services/SerialOperationQueue.h"

#include "Foundation/CancellationError.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <atomic>

struct SerialOperationQueue::Waiter {
    QPromise<void> promise;
    // Set once, by whichever comes first: the turn being handed over or a cancel.
    std::atomic<bool> settled{false};
    bool granted = false;
};

struct SerialOperationQueue::State {
    bool busy = false;
    std::deque<std::shared_ptr<Waiter>> waiters;

    void handOver()
    {
        while (!waiters.empty()) {
            auto next = waiters.front();
            waiters.pop_front();
            // exchange returns the old value, so just one side finishes the promise. A waiter that
            // a cancel settled first is skipped and the next one is tried.
            if (!next->settled.exchange(true)) {
                next->granted = true;
                next->promise.finish();
                return;
            }
        }
        busy = false;
    }
};

SerialOperationQueue::Turn::Turn(Turn &&other) noexcept : m_state(std::move(other.m_state)) {}

SerialOperationQueue::Turn &SerialOperationQueue::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

SerialOperationQueue::Turn::~Turn()
{
    release();
}

void SerialOperationQueue::Turn::release()
{
    if (auto state = std::move(m_state))
        state->handOver();
}

SerialOperationQueue::SerialOperationQueue() : m_state(std::make_shared<State>()) {}

QCoro::Task<SerialOperationQueue::Turn> SerialOperationQueue::acquire(CancellationToken token)
{
    token.throwIfCancelled();
    auto state = m_state;
    if (!state->busy) {
        state->busy = true;
        co_return Turn(state);
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->promise.start();
    QFuture<void> future = waiter->promise.future();
    state->waiters.push_back(waiter);
    {
        CancellationRegistration registration(token, [waiter] {
            if (!waiter->settled.exchange(true))
                waiter->promise.finish();
        });
        co_await future;
    }
    if (waiter->granted) {
        Turn turn(state);
        token.throwIfCancelled(); // the turn passes on as `turn` unwinds
        co_return turn;
    }
    // Here the cancel came first. If handOver has already popped this waiter, the erase finds
    // nothing to remove.
    auto &line = state->waiters;
    line.erase(std::remove(line.begin(), line.end(), waiter), line.end());
    throw CancellationError();
}
