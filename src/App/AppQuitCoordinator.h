#pragma once

#include "Models/Subtitle/QuitGuardedWork.h"
#include "Stores/UnsavedEdits.h"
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
//
// Before the application ends, every edit not yet on disk is written (the
// project, subtitles, settings, presets: UnsavedEdits). What still cannot be
// written (a full disk) holds the quit and is published in `unsavedQuestion`:
// the user frees space and tries again, quits without it, or keeps working.
// A termination signal (a logout, a service manager stopping the application)
// asks nobody, as nobody may be there to answer before the SIGKILL that
// follows it: what cannot be written is kept in the application's folder
// (KeptEdits), which the next start offers back, and the application ends.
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
    // Non-owning; what a quit writes first. Gone or null: nothing to write.
    void attachUnsaved(UnsavedEdits *unsaved);

    // Present exactly while the user is being asked.
    std::optional<RecognitionBackend> confirmBackend() const { return m_confirmBackend; }
    // Present exactly while the user is asked about edits that could not be
    // written: each file and why.
    const std::optional<QList<UnsavedEdits::Item>> &unsavedQuestion() const { return m_unsavedQuestion; }

    TerminateReply handleApplicationTerminate();
    // A termination signal: writes what can be written, keeps the rest
    // (KeptEdits), drops any question open and ends the application. Remote
    // work is left running, as "continue and quit" leaves it.
    void quitOnSignal();
    // True when the main window must stay open because the user is being asked.
    bool interceptWindowClose();
    // Quit and leave the remote work running.
    void continueAndQuit();
    // Cancel the remote work, then quit `cancelGracePeriod` later.
    void cancelAndQuit();

    // Answers to the unsaved question: write again and quit once all is on
    // disk (else ask again, with the new reasons); quit and give the edits
    // up; or keep working (the quit is dropped, the edits stay pending).
    void retrySaveAndQuit();
    void quitWithoutSaving();
    void keepRunning();

Q_SIGNALS:
    void confirmBackendChanged();
    void unsavedQuestionChanged();

private:
    bool requestConfirmationIfNeeded();
    std::optional<RecognitionBackend> activeBackend() const;
    bool takeTerminateReply();
    // Writes what is unsaved; false (and asks) when some of it cannot be.
    bool saveEverythingOrAsk();
    // After the unsaved question: the remote question if it was not answered
    // yet, else the end.
    void continueAfterUnsaved();
    void finishQuit(bool replyPending);
    void endNow(bool replyPending);
    void setConfirmBackend(std::optional<RecognitionBackend> backend);
    void setUnsavedQuestion(std::optional<QList<UnsavedEdits::Item>> question);

    std::optional<RecognitionBackend> m_confirmBackend;
    std::optional<QList<UnsavedEdits::Item>> m_unsavedQuestion;
    WeakLink<UnsavedEdits> m_unsaved;
    // The remote question was answered for the quit under way.
    bool m_remoteAnswered = false;
    WeakLink<RecognitionQuitGuard> m_subtitleStore;
    WeakLink<BatchQuitGuard> m_batchStore;
    bool m_allowNextTermination = false;
    bool m_awaitingTerminateReply = false;
    Hooks m_hooks;
};
