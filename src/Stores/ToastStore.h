#pragma once

#include "Foundation/DelayedAction.h"
#include "Stores/ToastKind.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The application's single toast: a short message over the main window that
// vanishes by itself after its duration. A new toast replaces the current one
// at once; only the latest request's timer can hide it. Lives on the UI thread.
class ToastStore : public QObject
{
    Q_OBJECT

public:
    using Scheduler = DelayedAction::Scheduler;

    // Hides toasts with precise single-shot timers on the event loop.
    explicit ToastStore(QObject *parent = nullptr);
    // For tests: hides toasts through `scheduler` (for example a virtual clock).
    explicit ToastStore(Scheduler scheduler, QObject *parent = nullptr);
    ~ToastStore() override;

    // The text shown, or none while no toast is up.
    std::optional<QString> message() const { return m_message; }
    // The kind of the toast shown; keeps the last kind after the toast vanished.
    ToastKind kind() const { return m_kind; }

    // Shows `message` for `durationSeconds` (0, less or NaN: hidden as soon as
    // the event loop runs; very long durations are capped at about 24 days).
    // Showing the text that is already up keeps it without a change signal and
    // restarts its timer.
    void show(const QString &message, double durationSeconds, ToastKind kind);

    // How long a toast stays up, named here once for every caller.
    // What the user just did or a short answer: a mark, the speed preset, an update check.
    static constexpr double briefSeconds = 2.0;
    // A notice or an outcome to read: a file imported, work that cannot start now.
    static constexpr double noticeSeconds = 3.0;
    // A failure with its reason to read.
    static constexpr double failureSeconds = 4.0;

    // The timer interval for a duration in seconds.
    static std::chrono::milliseconds delayFor(double durationSeconds);

Q_SIGNALS:
    void messageChanged();
    void kindChanged();

private:
    void setMessage(const std::optional<QString> &message);
    void setKind(ToastKind kind);

    Scheduler m_scheduler;
    std::optional<QString> m_message;
    ToastKind m_kind = ToastKind::warning;
    quint64 m_currentToken = 0;
    std::function<void()> m_cancelDismiss;
};
