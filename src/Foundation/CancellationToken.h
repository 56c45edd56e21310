#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// A cancellation flag shared by everything below one operation. Copies share
// state: cancelling any copy cancels them all. Code checks `throwIfCancelled()`
// after every suspension point and wires stoppable work (network replies, child
// processes, timers) through `onCancel`.
class CancellationToken
{
public:
    // A token that can be cancelled.
    CancellationToken();

    // A token that never reports cancellation (for callers with nothing to cancel).
    static CancellationToken none();

    void cancel();
    bool isCancelled() const;
    // Throws CancellationError when cancelled.
    void throwIfCancelled() const;

    // A token cancelled when this one or `other` is cancelled.
    CancellationToken linkedWith(const CancellationToken &other) const;

    // Runs `callback` once when the token is cancelled (at once if it already is).
    // The callback runs on the thread that cancels, or, with a `context`, queued to
    // the context's thread; it is skipped when the context is gone. Returns an id
    // for `removeCallback`.
    quint64 onCancel(std::function<void()> callback, QObject *context = nullptr) const;
    void removeCallback(quint64 id) const;

private:
    struct State;
    explicit CancellationToken(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

// Unregisters a cancel callback when it goes out of scope.
class CancellationRegistration
{
public:
    CancellationRegistration(const CancellationToken &token, std::function<void()> callback,
                             QObject *context = nullptr);
    ~CancellationRegistration();
    CancellationRegistration(const CancellationRegistration &) = delete;
    CancellationRegistration &operator=(const CancellationRegistration &) = delete;

private:
    CancellationToken m_token;
    quint64 m_id;
};
