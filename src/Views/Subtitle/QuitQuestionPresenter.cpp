/*
 * Mirrors the quit coordinator's two questions into a single dialog layer and sends the answers
 * back to it. Construction and both change signals lead to the same sync, which reads the whole
 * state afresh instead of relying on which signal came. It then clears the layer or puts a newly
 * built dialog there, with unsaved edits taking precedence over running recognition.
 */
#include "Views/Subtitle/QuitQuestionPresenter.h"

#include "App/AppQuitCoordinator.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Quit.h"
#include "Models/LocalizedDomain.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Shared/UnsavedQuitDialog.h"
#include "Views/Subtitle/QuitConfirmDialog.h"

QuitQuestionPresenter::QuitQuestionPresenter(DialogLayerStack *layers, int zIndex, AppQuitCoordinator *coordinator,
                                             QObject *parent)
    : QObject(parent ? parent : layers), m_layers(layers), m_zIndex(zIndex), m_coordinator(coordinator)
{
    if (m_coordinator) {
        connect(m_coordinator, &AppQuitCoordinator::confirmBackendChanged, this, &QuitQuestionPresenter::sync);
        connect(m_coordinator, &AppQuitCoordinator::unsavedQuestionChanged, this, &QuitQuestionPresenter::sync);
    }
    // A question may already be pending when the presenter is created, and no signal would
    // announce it again.
    sync();
}

void QuitQuestionPresenter::sync()
{
    if (!m_layers)
        return;
    const std::optional<RecognitionBackend> backend =
        m_coordinator ? m_coordinator->confirmBackend() : std::optional<RecognitionBackend>();
    const std::optional<QList<UnsavedEdits::Item>> unsaved =
        m_coordinator ? m_coordinator->unsavedQuestion() : std::nullopt;
    // The layer is emptied only if a dialog of this presenter is still alive, so the first sync
    // without a question does not touch that layer.
    if (!backend && !unsaved) {
        if (m_dialog || m_unsavedDialog)
            m_layers->setLayer(m_zIndex, nullptr);
        m_dialog = nullptr;
        m_unsavedDialog = nullptr;
        return;
    }
    const QPointer<AppQuitCoordinator> coordinator = m_coordinator;
    if (unsaved) {
        // Wraps a coordinator method as a button handler. The guarded pointer is tested at the
        // click, since the dialog may outlast the coordinator.
        const auto call = [coordinator](void (AppQuitCoordinator::*answer)()) {
            return [coordinator, answer] {
                if (coordinator)
                    (coordinator.data()->*answer)();
            };
        };
        const auto keepRunning = call(&AppQuitCoordinator::keepRunning);
        auto *dialog = new UnsavedQuitDialog(*unsaved, call(&AppQuitCoordinator::retrySaveAndQuit),
                                             call(&AppQuitCoordinator::quitWithoutSaving), keepRunning);
        m_dialog = nullptr;
        m_unsavedDialog = dialog;
        // Dismissing this layer means keep running, so a stray click never drops unsaved edits;
        // the recognition question below dismisses to continue and quit instead.
        m_layers->setLayer(m_zIndex, dialog, keepRunning, DialogChrome::kBackdropDim);
        return;
    }
    // From here on backend holds a value: the case with neither question and the case with unsaved
    // edits have both returned, so it can be dereferenced below.
    m_unsavedDialog = nullptr;
    const auto continueAndQuit = [coordinator] {
        if (coordinator)
            coordinator->continueAndQuit();
    };
    const auto cancelAndQuit = [coordinator] {
        if (coordinator)
            coordinator->cancelAndQuit();
    };
    auto *dialog = new QuitConfirmDialog(L10n::text(L10nKeys::Quit::recognitionTitle),
                                         LocalizedDomain::recognitionQuitBody(*backend),
                                         L10n::text(L10nKeys::Quit::cancelAndQuit),
                                         L10n::text(L10nKeys::Quit::continueAndQuit), cancelAndQuit, continueAndQuit);
    m_dialog = dialog;
    m_layers->setLayer(m_zIndex, dialog, continueAndQuit, DialogChrome::kBackdropDim);
}
