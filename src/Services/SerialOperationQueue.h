#pragma once

#include "Foundation/CancellationToken.h"

#include <QCoroTask>

#include <deque>
#include <memory>

// Lets a service run its operations one at a time, in call order, on the
// thread that awaits them. An operation holds a Turn for as long as it must
// run alone; a caller waiting for its turn can be cancelled and then leaves
// the line at once with CancellationError.
class SerialOperationQueue
{
    struct Waiter;
    struct State;

public:
    class Turn
    {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept;
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn();
        // Hands the turn to the next caller before the end of the scope.
        void release();

    private:
        friend class SerialOperationQueue;
        explicit Turn(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    SerialOperationQueue();

    // Waits until every earlier caller has released its turn.
    QCoro::Task<Turn> acquire(CancellationToken token = CancellationToken::none());

private:
    std::shared_ptr<State> m_state;
};
