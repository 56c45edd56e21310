/*
 * Holds or lets through a request to end the application, depending on edits not yet written and
 * on recognition or batch work running on a remote back end. A request from the system or the
 * close button first tries to save, then asks about remote work; each question ends in one of the
 * answer methods, which go on to endNow or drop the quit. The flag m_awaitingTerminateReply
 * remembers across those questions whether a held system request still waits for its reply. A quit
 * on a signal skips both questions.
 */
#include "App/AppQuitCoordinator.h"

#include "Foundation/AppLog.h"
#include "Stores/KeptEdits.h"

#include <QPointer>
#include <QTimer>

AppQuitCoordinator &AppQuitCoordinator::shared()
{
    // Allocated once and never deleted, so teardown code such as the AppDependencies destructor
    // can still call it to detach its stores.
    static AppQuitCoordinator *instance = new AppQuitCoordinator();
    return *instance;
}

AppQuitCoordinator::AppQuitCoordinator(QObject *parent)
    : QObject(parent)
{
}

void AppQuitCoordinator::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

// Replaces both guards at once; null detaches one, and each use checks for null first.
void AppQuitCoordinator::attach(RecognitionQuitGuard *subtitleStore, BatchQuitGuard *batchStore)
{
    m_subtitleStore.reset(subtitleStore);
    m_batchStore.reset(batchStore);
}

void AppQuitCoordinator::attachUnsaved(UnsavedEdits *unsaved)
{
    m_unsaved.reset(unsaved);
}

// Gives the back end to ask about, or nullopt when no question is needed. The subtitle store's own
// recognition is looked at first, and only cloud or doubao count there.
std::optional<RecognitionBackend> AppQuitCoordinator::activeBackend() const
{
    if (auto *subtitles = m_subtitleStore.get(); subtitles && subtitles->isRecognizing()) {
        const auto backend = subtitles->sessionBackend();
        if (backend == RecognitionBackend::cloud || backend == RecognitionBackend::doubao)
            return backend;
        return std::nullopt;
    }
    if (auto *batch = m_batchStore.get(); batch && batch->isRunning())
        return batch->currentRunBackend();
    return std::nullopt;
}

bool AppQuitCoordinator::requestConfirmationIfNeeded()
{
    // A question is already open: a second request is held by it and neither saves nor asks again.
    if (m_confirmBackend || m_unsavedQuestion)
        return true;
    // An answer about remote work given for an earlier quit does not count for this one.
    m_remoteAnswered = false;
    // Edits not yet on disk are written before anything else is asked.
    if (!saveEverythingOrAsk())
        return true;
    const auto backend = activeBackend();
    if (!backend)
        return false;
    setConfirmBackend(backend);
    if (m_hooks.bringToFront)
        m_hooks.bringToFront();
    return true;
}

bool AppQuitCoordinator::saveEverythingOrAsk()
{
    UnsavedEdits *unsaved = m_unsaved.get();
    // With nothing attached there is nothing to write, which counts as saved.
    if (!unsaved || unsaved->saveAllNow())
        return true;
    QList<UnsavedEdits::Item> items = unsaved->unsavedEdits();
    qCWarning(AppLog::general) << "quit held:" << items.size() << "file(s) could not be saved";
    setUnsavedQuestion(std::move(items));
    if (m_hooks.bringToFront)
        m_hooks.bringToFront();
    return false;
}

void AppQuitCoordinator::retrySaveAndQuit()
{
    if (!m_unsavedQuestion)
        return;
    UnsavedEdits *unsaved = m_unsaved.get();
    if (unsaved && !unsaved->saveAllNow()) {
        // Still not written: asked again, with what the new tries said.
        setUnsavedQuestion(unsaved->unsavedEdits());
        return;
    }
    setUnsavedQuestion(std::nullopt);
    continueAfterUnsaved();
}

void AppQuitCoordinator::quitWithoutSaving()
{
    if (!m_unsavedQuestion)
        return;
    // Dropped before going on, because finishQuit saves once more if a remote question follows.
    if (UnsavedEdits *unsaved = m_unsaved.get())
        unsaved->discardUnsaved();
    qCWarning(AppLog::general) << "quitting without the edits that could not be saved";
    setUnsavedQuestion(std::nullopt);
    continueAfterUnsaved();
}

void AppQuitCoordinator::keepRunning()
{
    if (!m_unsavedQuestion)
        return;
    // The quit is dropped; the edits stay pending for a retry or the next quit.
    setUnsavedQuestion(std::nullopt);
    m_awaitingTerminateReply = false;
    m_remoteAnswered = false;
}

void AppQuitCoordinator::continueAfterUnsaved()
{
    // Set when this question came up after the remote one, from finishQuit; the quit then ends
    // without asking about remote work twice.
    if (!m_remoteAnswered) {
        if (const auto backend = activeBackend()) {
            setConfirmBackend(backend);
            return;
        }
    }
    endNow(takeTerminateReply());
}

AppQuitCoordinator::TerminateReply AppQuitCoordinator::handleApplicationTerminate()
{
    // Set by endNow, so the request its hook triggers passes without new questions.
    if (m_allowNextTermination)
        return TerminateReply::now;
    if (!requestConfirmationIfNeeded())
        return TerminateReply::now;
    m_awaitingTerminateReply = true;
    return TerminateReply::later;
}

void AppQuitCoordinator::quitOnSignal()
{
    if (UnsavedEdits *unsaved = m_unsaved.get(); unsaved && !unsaved->saveAllNow()) {
        // Given up only once kept: the store's own last writes try again otherwise.
        if (KeptEdits::keep(unsaved->unsavedContents()))
            unsaved->discardUnsaved();
        else
            qCCritical(AppLog::general) << "ending on a signal: edits that could not be saved could not be kept either";
    }
    // Nobody is waited for on a signal, so open questions are closed unanswered.
    setUnsavedQuestion(std::nullopt);
    setConfirmBackend(std::nullopt);
    m_remoteAnswered = true;
    endNow(takeTerminateReply());
}

bool AppQuitCoordinator::interceptWindowClose()
{
    if (m_allowNextTermination)
        return false;
    if (!requestConfirmationIfNeeded())
        return false;
    // The close button asks anew; a quit request waiting for an answer is
    // dropped, so the choice ends the process with a fresh request.
    m_awaitingTerminateReply = false;
    return true;
}

// Reads and clears the flag in one step, so one held request is replied to at most once.
bool AppQuitCoordinator::takeTerminateReply()
{
    const bool pending = m_awaitingTerminateReply;
    m_awaitingTerminateReply = false;
    return pending;
}

void AppQuitCoordinator::finishQuit(bool replyPending)
{
    // What the remote work finished meanwhile is written too; what cannot be
    // is asked about before the end.
    m_remoteAnswered = true;
    // Put back because a failed save holds the quit again; continueAfterUnsaved then takes it.
    m_awaitingTerminateReply = replyPending;
    if (!saveEverythingOrAsk())
        return;
    endNow(takeTerminateReply());
}

void AppQuitCoordinator::endNow(bool replyPending)
{
    // Set before the hooks run, since requesting termination may come straight back into
    // handleApplicationTerminate.
    m_allowNextTermination = true;
    if (replyPending) {
        if (m_hooks.replyTerminate)
            m_hooks.replyTerminate();
    } else if (m_hooks.requestTerminate) {
        m_hooks.requestTerminate();
    }
}

void AppQuitCoordinator::continueAndQuit()
{
    if (!m_confirmBackend)
        return;
    setConfirmBackend(std::nullopt);
    finishQuit(takeTerminateReply());
}

void AppQuitCoordinator::cancelAndQuit()
{
    if (!m_confirmBackend)
        return;
    setConfirmBackend(std::nullopt);
    // Taken now and carried through the wait, as closing a window meanwhile can clear the flag.
    const bool replyPending = takeTerminateReply();

    // A running batch wins; at most one of the two is cancelled.
    if (auto *batch = m_batchStore.get(); batch && batch->isRunning())
        batch->cancelForQuit();
    else if (auto *subtitles = m_subtitleStore.get(); subtitles && subtitles->isRecognizing())
        subtitles->beginCancelForQuit();

    qCInfo(AppLog::general) << "quit after cancelling remote work in" << cancelGracePeriod.count() << "ms";
    // The schedule hook may run the callback late, so it checks that the coordinator still exists.
    QPointer<AppQuitCoordinator> self(this);
    auto finish = [self, replyPending] {
        if (self)
            self->finishQuit(replyPending);
    };
    if (m_hooks.schedule)
        m_hooks.schedule(cancelGracePeriod, this, std::move(finish));
    else
        QTimer::singleShot(cancelGracePeriod, this, std::move(finish));
}

void AppQuitCoordinator::setUnsavedQuestion(std::optional<QList<UnsavedEdits::Item>> question)
{
    // A retry that fails with an equal list emits no signal.
    if (m_unsavedQuestion == question)
        return;
    m_unsavedQuestion = std::move(question);
    Q_EMIT unsavedQuestionChanged();
}

void AppQuitCoordinator::setConfirmBackend(std::optional<RecognitionBackend> backend)
{
    if (m_confirmBackend == backend)
        return;
    m_confirmBackend = backend;
    Q_EMIT confirmBackendChanged();
}
