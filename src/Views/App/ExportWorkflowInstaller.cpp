/*
 * Keeps the export dialogs in step with the export store. The installer creates one presenter,
 * parented to the root view, which listens to the store's change signals and on each rereads the
 * store, then opens, updates or closes the matching view. Input travels the other way: the views
 * are given callbacks that call the store, and its next signal brings the result back. The
 * preflight sheet depends on the options sheet: it opens only while that one exists and is closed
 * before it.
 */
#include "Views/App/ExportWorkflowInstaller.h"

#include "App/AppDependencies.h"
#include "Desktop/AppActivator.h"
#include "Stores/Export/ExportStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Export/ExportOptionsSheet.h"
#include "Views/Export/ExportPreflightSheet.h"
#include "Views/Export/ProgressWindow.h"
#include "Views/Shared/DialogLayerStack.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace {

// Copies the progress-related state into one value, so the check for whether to show the window
// and the window itself work from the same reading.
ProgressWindowSnapshot snapshotOf(const ExportStore &store)
{
    ProgressWindowSnapshot s;
    s.isExporting = store.isExporting();
    s.isProgressWindowHidden = store.isProgressWindowHidden();
    s.isGeneratingProxy = store.isGeneratingProxy();
    s.progress = store.progressState();
    // Without a candidate there is nothing to dereference, and the paths keep their default.
    if (store.overwriteCandidate())
        s.overwritePaths = store.overwriteCandidate()->filePaths;
    s.completionMessage = store.completionMessage();
    s.completionReceipt = store.completionReceipt();
    s.errorMessage = store.errorMessage();
    s.failureReceipt = store.failureReceipt();
    return s;
}

// Follows the store and keeps the three views in step with it.
class ExportWorkflowPresenter : public QObject
{
public:
    ExportWorkflowPresenter(ReadyRootView *root, AppDependencies &deps, FileDialogService *dialogs)
        : QObject(root), m_root(root), m_deps(deps), m_dialogs(dialogs), m_store(deps.exportStore())
    {
        // A proxy that finishes while its panel is hidden shows the panel again and raises the app.
        m_store->setBringToFront([] { AppActivator::bringAppToFrontIfNeeded(); });
        // Both signals lead to the same method, which reads the state afresh, so it doesn't matter
        // which of them arrives first.
        connect(m_store, &ExportStore::stateChanged, this, &ExportWorkflowPresenter::syncProgress);
        connect(m_store, &ExportStore::progressStateChanged, this, &ExportWorkflowPresenter::syncProgress);
        connect(m_store, &ExportStore::pendingRequestChanged, this, &ExportWorkflowPresenter::syncOptions);
        connect(m_store, &ExportStore::isPreparingExportChanged, this, &ExportWorkflowPresenter::syncOptions);
        connect(m_store, &ExportStore::pendingPreflightChanged, this, &ExportWorkflowPresenter::syncPreflight);
        connect(m_store, &ExportStore::isRecheckingPreflightChanged, this, &ExportWorkflowPresenter::syncPreflight);
        // The signals tell only of later changes; these calls pick up an export or request that is
        // already there at installation.
        syncProgress();
        syncOptions();
    }

private:
    void syncProgress()
    {
        const ProgressWindowSnapshot snapshot = snapshotOf(*m_store);
        DialogLayerStack *layers = m_root->dialogLayers();
        // The snapshot's status decides whether there is a window at all; the pointer is cleared
        // here so that the next presented status builds a new one.
        if (!ProgressWindowContent::isPresented(snapshot.status())) {
            if (m_progress)
                layers->setLayer(ExportWorkflowInstaller::kProgressLayer, nullptr);
            m_progress = nullptr;
            return;
        }
        if (!m_progress) {
            ProgressWindowActions actions;
            // The callbacks capture the store pointer rather than the presenter, so they don't
            // rely on its members.
            ExportStore *store = m_store;
            actions.hideProgressWindow = [store] { store->hideProgressWindow(); };
            actions.cancelExport = [store] { store->cancelExport(); };
            actions.confirmOverwrite = [store] { store->confirmOverwrite(); };
            actions.cancelOverwrite = [store] { store->cancelOverwrite(); };
            actions.dismissCompletion = [store] { store->dismissCompletion(); };
            actions.dismissError = [store] { store->dismissError(); };
            actions.openDirectory = [](const QString &directory) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(directory));
            };
            m_progress = new ProgressWindow(std::move(actions), m_deps.configStore());
            // Filled before it enters the layer stack, so it never appears there without state.
            m_progress->setSnapshot(snapshot);
            layers->setLayer(ExportWorkflowInstaller::kProgressLayer, m_progress, {}, ProgressWindow::kBackdropDim);
            return;
        }
        m_progress->setSnapshot(snapshot);
    }

    void syncOptions()
    {
        const auto &pending = m_store->pendingRequest();
        if (!pending) {
            // The preflight sheet was created with the options sheet as its last argument, so it
            // goes first.
            closePreflight();
            if (m_options) {
                // Hiding takes the sheet off the screen at once, while the deletion waits for the
                // event loop: this can run inside a callback of the sheet itself, when cancelling
                // changes the pending request.
                m_options->hide();
                m_options->deleteLater();
                m_root->dialogLayers()->setLayer(ExportWorkflowInstaller::kOptionsDimLayer, nullptr);
            }
            m_options = nullptr;
            return;
        }
        if (m_options) {
            // A change of the busy flag alone also comes through here, so the open sheet is
            // updated in place rather than built again.
            m_options->setRequest(*pending);
            m_options->setBusy(m_store->isPreparingExport());
            return;
        }
        ExportOptionsEnvironment env;
        ExportStore *store = m_store;
        env.preferences = store->preferences();
        env.configStore = m_deps.configStore();
        env.fileDialogs = m_dialogs;
        env.defaultBaseDirectory = [store] { return store->defaultBaseDirectory(); };
        env.videoBaseName = [store] { return store->videoBaseName(); };
        env.makeDestinationPreview = [store](const ExportRequest &request, const ExportDestinationOptions &options) {
            return store->makeDestinationPreview(request, options);
        };
        env.beginPreflight = [store](const ExportDestinationOptions &options) { store->beginPreflight(options); };
        env.cancelPendingExport = [store] { store->cancelPendingExport(); };
        m_options = new ExportOptionsSheet(*pending, std::move(env), m_root->window());
        m_options->setBusy(m_store->isPreparingExport());
        // The dim alone: an empty stand-in holds its place in the layers.
        m_root->dialogLayers()->setLayer(ExportWorkflowInstaller::kOptionsDimLayer, new QWidget());
        m_options->open();
    }

    void syncPreflight()
    {
        const auto &pending = m_store->pendingPreflight();
        // A pending preflight without an options sheet shows nothing.
        if (!pending || !m_options) {
            closePreflight();
            return;
        }
        if (m_preflight) {
            m_preflight->setState(pending, m_store->isRecheckingPreflight());
            return;
        }
        ExportPreflightEnvironment env;
        ExportStore *store = m_store;
        env.cutPointStore = m_deps.cutPointStore();
        env.video = m_deps.videoStore();
        env.presetStore = m_deps.presetStore();
        env.configStore = m_deps.configStore();
        env.cancelPreflight = [store] { store->cancelPreflight(); };
        env.confirmPreflight = [store] { store->confirmPreflight(); };
        env.notePreflightSettingsChanged = [store](qint64 id) { store->notePreflightSettingsChanged(id); };
        m_preflight = new ExportPreflightSheet(*pending, std::move(env), m_options);
        // The constructor gets only the pending preflight; the rechecking flag has to be passed on
        // before the sheet opens.
        m_preflight->setState(pending, m_store->isRecheckingPreflight());
        m_preflight->open();
    }

    void closePreflight()
    {
        // Harmless to call repeatedly: with no sheet open, or one already destroyed, the pointer
        // is null.
        if (m_preflight) {
            m_preflight->hide();
            m_preflight->deleteLater();
        }
        m_preflight = nullptr;
    }

    ReadyRootView *m_root;
    // Held by reference, so the dependencies must outlive the presenter.
    AppDependencies &m_deps;
    FileDialogService *m_dialogs;
    ExportStore *m_store;
    // These guarded pointers turn null when a view is destroyed elsewhere, and the next sync then
    // treats it as not open.
    QPointer<ProgressWindow> m_progress;
    QPointer<ExportOptionsSheet> m_options;
    QPointer<ExportPreflightSheet> m_preflight;
};

} // namespace

namespace ExportWorkflowInstaller {

void install(ReadyRootView *root, AppDependencies &dependencies, FileDialogService *fileDialogs)
{
    // The presenter uses both without checking, so with either missing nothing is installed.
    if (!root || !dependencies.exportStore())
        return;
    // The pointer isn't kept: the root view, as parent, deletes the presenter.
    new ExportWorkflowPresenter(root, dependencies, fileDialogs);
}

} // namespace ExportWorkflowInstaller
