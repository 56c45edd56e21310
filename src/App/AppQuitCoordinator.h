#pragma once

#include "Models/Subtitle/QuitGuardedWork.h"
#include "Stores/WeakLink.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

// Stands between every request to quit (or to close the main window) and the
// application: while a recognition or a batch runs on a remote back end (the
// cloud service or Doubao) it holds the request and publishes the back end in
// `confirmBackend`, so a dialog can ask whether to leave the remote work
// running or to cancel it first. On-device work and idle states never ask.
// Interface thread only; one shared instance per process.
class AppQuitCoordinator : public QObject
{
    Q_OBJECT

public:
    enum class TerminateReply { now, later };

    // Runs `action` once, `delay` from now, and not at all once `context` is gone.
    using Scheduler =
        std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)>;

    // How the coordinator reaches the application.
    struct Hooks {
        // Answers a deferred termination request with yes: the application ends.
        std::function<void()> replyTerminate;
        // Starts a new termination request (it comes back through
        // handleApplicationTerminate and passes).
        std::function<void()> requestTerminate;
        // Brings the application to the front and asks for attention.
        std::function<void()> bringToFront;
        // Null: a single-shot timer on the event loop.
        Scheduler schedule;
    };

    // Time given to cancel requests to reach the remote services before the process ends.
    static constexpr std::chrono::milliseconds cancelGracePeriod{1200};

    static AppQuitCoordinator &shared();

    explicit AppQuitCoordinator(QObject *parent = nullptr);

    void setHooks(Hooks hooks);
    // Non-owning links; a link that is gone counts as nothing running.
    void attach(RecognitionQuitGuard *subtitleStore, BatchQuitGuard *batchStore);

    // Present exactly while the user is being asked.
    std::optional<RecognitionBackend> confirmBackend() const { return m_confirmBackend; }

    TerminateReply handleApplicationTerminate();
    // True when the main window must stay open because the user is being asked.
    bool interceptWindowClose();
    // Quit and leave the remote work running.
    void continueAndQuit();
    // Cancel the remote work, then quit `cancelGracePeriod` later.
    void cancelAndQuit();

Q_SIGNALS:
    void confirmBackendChanged();

private:
    bool requestConfirmationIfNeeded();
    std::optional<RecognitionBackend> activeBackend() const;
    bool takeTerminateReply();
    void finishQuit(bool replyPending);
    void setConfirmBackend(std::optional<RecognitionBackend> backend);

    std::optional<RecognitionBackend> m_confirmBackend;
    WeakLink<RecognitionQuitGuard> m_subtitleStore;
    WeakLink<BatchQuitGuard> m_batchStore;
    bool m_allowNextTermination = false;
    bool m_awaitingTerminateReply = false;
    Hooks m_hooks;
};
