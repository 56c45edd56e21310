/*
 * Turns what the subtitle store holds into dialogs and sends the user's answers back to it as
 * store calls. A store signal runs a sync method, which compares the store with what is on screen
 * and opens, updates or removes a dialog; the dialog's callbacks then change the store, and its
 * next signal brings the screen into line. The log, preflight, usage and manual sheets are windows
 * of their own, while the cancel question and result live in the root view's dialog layers.
 * Guarded pointers cover the objects owned elsewhere, because dialogs, stores and views need not
 * end in a fixed order.
 */
#include "Views/App/RecognitionDialogsInstaller.h"

#include "App/AppDependencies.h"
#include "App/AppQuitCoordinator.h"
#include "Desktop/FileRevealer.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Models/LocalizedDomain.h"
#include "Models/Subtitle/RecognitionCancelText.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Subtitle/CloudRecognitionPreflightSheet.h"
#include "Views/Subtitle/CloudUsageSheet.h"
#include "Views/Subtitle/ManualRecognitionSheet.h"
#include "Views/Subtitle/QuitQuestionPresenter.h"
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"
#include "Views/Subtitle/RecognitionCancelResultDialog.h"
#include "Views/Subtitle/SubtitleLogSheet.h"

#include <QPointer>

namespace {

using ConfirmKind = RecognitionCancelPlanner::ConfirmKind;

// The log sheet and the cancel dialog both take their wording from here, so one pending cancel
// reads the same in both places.
SubtitleLogSheet::CancelQuestion questionOf(const PendingRecognitionCancel &pending)
{
    const RecognitionCancelText::Question q = RecognitionCancelText::question(pending);
    return {q.title, q.message, q.confirmTitle, q.keepTitle};
}

// Builds a whole snapshot instead of a change, so several signals can share one slot. The result
// and the question stay unset when the store has none, and a question that was answered is
// therefore missing from the next snapshot.
SubtitleLogSheet::State logStateOf(const SubtitleStore &store)
{
    SubtitleLogSheet::State state;
    state.isRecognizing = store.isRecognizing();
    if (const auto &result = store.recognizeResult())
        state.result = SubtitleLogSheet::Result{result->success, result->errorMessage};
    state.logs = store.subtitleLogs();
    state.cloudState = store.cloudState();
    if (const auto &pending = store.pendingCancel())
        state.cancelQuestion = questionOf(*pending);
    return state;
}

// Follows the subtitle store's recognition: the log sheet while it is to be
// seen, and in the main window's dialog layers the cancel question and the
// cancel result (with the way to the cloud usage).
class RecognitionPresenter : public QObject
{
public:
    // The presenter is a child of the root view and ends with it. The store must exist here: the
    // connections and the first sync calls use it without a null check, and install() makes a
    // presenter only when there is one.
    RecognitionPresenter(ReadyRootView *root, AppDependencies &deps, AppQuitCoordinator *coordinator)
        : QObject(root), m_root(root), m_store(deps.subtitleStore()), m_project(deps.projectStore()),
          m_cloud(deps.cloudAccountStore()), m_config(deps.configStore()), m_quit(coordinator)
    {
        // A change of the pending cancel is connected here and once more below, because the
        // question appears inside the log sheet as well as in a dialog layer.
        for (auto signal : {&SubtitleStore::recognizingChanged, &SubtitleStore::recognizeResultChanged,
                            &SubtitleStore::subtitleLogsChanged, &SubtitleStore::cloudStateChanged,
                            &SubtitleStore::pendingCancelChanged})
            connect(m_store, signal, this, &RecognitionPresenter::syncLogState);
        connect(m_store, &SubtitleStore::logDialogVisibleChanged, this, &RecognitionPresenter::syncLogSheet);
        connect(m_store, &SubtitleStore::pendingCancelChanged, this, &RecognitionPresenter::syncCancelQuestion);
        connect(m_store, &SubtitleStore::cancelReportChanged, this, &RecognitionPresenter::syncCancelResult);
        connect(m_store, &SubtitleStore::pendingCloudPreflightChanged, this, &RecognitionPresenter::syncPreflight);
        // Signals tell only of later changes, so whatever the store already holds is picked up by
        // one call of each sync method. The log state needs no call of its own, since
        // syncLogSheet() fills a new sheet before opening it.
        syncPreflight();
        syncLogSheet();
        syncCancelQuestion();
        syncCancelResult();
    }

private:
    void syncLogSheet()
    {
        if (!m_store->isLogDialogVisible()) {
            if (m_logSheet) {
                // The store took it away: nothing more to tell it.
                SubtitleLogSheet *sheet = m_logSheet;
                // Cleared before the sheet is hidden, so that a finished signal from it would fail
                // the comparison in the handler below and the store would not be told of a
                // dismissal it asked for itself.
                m_logSheet = nullptr;
                sheet->hide();
                // Hiding does not trigger WA_DeleteOnClose, so the sheet has to be deleted
                // explicitly. The deletion is deferred because the store may have been changed
                // from one of the sheet's own callbacks, which would still be running.
                sheet->deleteLater();
            }
            return;
        }
        if (m_logSheet || !m_root)
            return;
        // The sheet belongs to the top-level window and not to this presenter, so its callbacks
        // hold a guarded store and do not use the presenter.
        const QPointer<SubtitleStore> store = m_store;
        SubtitleLogSheet::Actions actions;
        actions.requestCancel = [store] {
            return !store || store->requestCancel(RecognitionCancelPlanner::Trigger::userCancel);
        };
        actions.hideLog = [store] {
            if (store)
                store->hideLogDialog();
        };
        actions.closeLog = [store] {
            if (store)
                store->closeLogDialog();
        };
        actions.confirmCancel = [store] {
            if (store)
                store->confirmPendingCancel();
        };
        actions.keepRunning = [store] {
            if (store)
                store->dismissPendingCancel();
        };
        auto *sheet = new SubtitleLogSheet(std::move(actions), m_quit, m_root->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setState(logStateOf(*m_store));
        m_logSheet = sheet;
        // Only a sheet that is still the current one reports its dismissal. The pointer is cleared
        // before the store is told, so if the store answers by changing its visibility flag,
        // syncLogSheet() finds no sheet left to hide.
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            if (m_logSheet == sheet) {
                m_logSheet = nullptr;
                if (m_store)
                    m_store->handleLogSheetDismissed();
            }
        });
        sheet->open();
    }

    void syncLogState()
    {
        if (m_logSheet)
            m_logSheet->setState(logStateOf(*m_store));
    }

    // Works by id, so a repeated signal for the same question leaves the open dialog alone. With A
    // pending, the first call shows A and a second returns early; when nothing is pending the
    // layer is emptied and the id forgotten; a later B gets a new dialog.
    void syncCancelQuestion()
    {
        DialogLayerStack *layers = m_root ? m_root->dialogLayers() : nullptr;
        if (!layers)
            return;
        const auto &pending = m_store->pendingCancel();
        if (!pending) {
            layers->setLayer(RecognitionDialogsInstaller::kCancelConfirmLayer, nullptr);
            m_shownCancel.reset();
            return;
        }
        if (m_shownCancel == pending->id)
            return;
        m_shownCancel = pending->id;
        const SubtitleLogSheet::CancelQuestion question = questionOf(*pending);
        const QPointer<SubtitleStore> store = m_store;
        const QPointer<ProjectStore> project = m_project;
        // Serves both as the dialog's keep answer and as the callback of the layer. It does
        // nothing once the question is gone, so running it late cannot dismiss anything twice.
        const auto keep = [store, project] {
            if (!store || !store->pendingCancel())
                return;
            // A cancel raised by opening another video drops that switch too.
            if (project && store->pendingCancel()->trigger == RecognitionCancelPlanner::Trigger::switchVideo)
                project->cancelPendingVideoSwitch();
            // Asked again because cancelling the video switch may already have cleared the
            // question.
            if (store->pendingCancel())
                store->dismissPendingCancel();
        };
        const auto confirm = [store] {
            if (store)
                store->confirmPendingCancel();
        };
        layers->setLayer(RecognitionDialogsInstaller::kCancelConfirmLayer,
                         new RecognitionCancelConfirmDialog(question.title, question.message, question.confirmTitle,
                                                            question.keepTitle, confirm, keep),
                         keep, DialogChrome::kBackdropDim);
    }

    // Follows the same id scheme as the cancel question, in the layer beneath it, so a report that
    // was already shown is not built again.
    void syncCancelResult()
    {
        DialogLayerStack *layers = m_root ? m_root->dialogLayers() : nullptr;
        if (!layers)
            return;
        const auto &report = m_store->cancelReport();
        if (!report) {
            layers->setLayer(RecognitionDialogsInstaller::kCancelResultLayer, nullptr);
            m_shownReport.reset();
            return;
        }
        if (m_shownReport == report->id)
            return;
        m_shownReport = report->id;
        const QPointer<SubtitleStore> store = m_store;
        const auto dismiss = [store] {
            if (store)
                store->dismissCancelReport();
        };
        const auto viewUsage = [this, store] {
            if (store)
                store->dismissCancelReport();
            openUsage();
        };
        // The way to the usage sheet is offered only for a cloud run and only with both stores
        // present; openUsage() returns without them, and the button would then do nothing.
        const bool cloud = report->backend == RecognitionBackend::cloud && m_cloud && m_config;
        layers->setLayer(RecognitionDialogsInstaller::kCancelResultLayer,
                         new RecognitionCancelResultDialog(L10n::text(L10nKeys::Recognition::cancelResultTitle),
                                                           RecognitionCancelText::outcome(*report), cloud, viewUsage, dismiss),
                         dismiss, DialogChrome::kBackdropDim);
    }

    // At most one preflight sheet is open. A context that arrives meanwhile does not replace it:
    // the sheet keeps the one it was built with. When the store drops the context, the sheet is
    // rejected, and m_preflight turns null by itself once the sheet is deleted.
    void syncPreflight()
    {
        const auto &context = m_store->pendingCloudPreflight();
        if (!context) {
            if (m_preflight)
                m_preflight->reject();
            return;
        }
        if (m_preflight || !m_root)
            return;
        const QPointer<SubtitleStore> store = m_store;
        auto *sheet = new CloudRecognitionPreflightSheet(
            *context, m_cloud, m_config,
            [store] {
                if (store)
                    store->confirmCloudPreflight();
            },
            [store] {
                // If the sheet runs this while closing after the store dropped the context, the
                // check keeps it from counting as another cancel.
                if (store && store->pendingCloudPreflight())
                    store->cancelCloudPreflight();
            },
            m_root->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_preflight = sheet;
        sheet->open();
    }

    // Reached from the cancel result. A usage sheet that is still open is left as it is, and no
    // second one is made.
    void openUsage()
    {
        if (!m_root || !m_cloud || !m_config || m_usage)
            return;
        auto *sheet = new CloudUsageSheet(m_cloud, m_config, m_root->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_usage = sheet;
        sheet->open();
    }

    QPointer<ReadyRootView> m_root;
    QPointer<SubtitleStore> m_store;
    QPointer<ProjectStore> m_project;
    QPointer<CloudAccountStore> m_cloud;
    QPointer<ConfigStore> m_config;
    QPointer<AppQuitCoordinator> m_quit;
    // The sheets delete themselves on closing, which nulls these pointers. A non-null pointer
    // therefore doubles as the test that a sheet is already open.
    QPointer<SubtitleLogSheet> m_logSheet;
    QPointer<CloudUsageSheet> m_usage;
    QPointer<CloudRecognitionPreflightSheet> m_preflight;
    // The ids of the question and the report now in the layers, empty while the layer is. They are
    // compared with the store's ids to tell a new item from a repeated signal.
    std::optional<QUuid> m_shownCancel;
    std::optional<QUuid> m_shownReport;
};

void installManualSheet(ReadyRootView *root, AppDependencies &deps, FileDialogService *fileDialogs)
{
    SubtitleStore *store = deps.subtitleStore();
    if (!store || !deps.manualRecognitionWorkflow())
        return;
    ManualRecognitionEnvironment env;
    env.subtitleStore = store;
    env.workflow = deps.manualRecognitionWorkflow();
    env.configStore = deps.configStore();
    env.toastStore = deps.toastStore();
    env.fileDialogs = fileDialogs;
    // The video store is read when the sheet asks and not at installation, so the answers follow
    // the open video. Without the store they fall back to an empty path and a duration of 0.
    const QPointer<VideoStore> video = deps.videoStore();
    env.videoPath = [video] { return video ? video->videoPath() : QString(); };
    env.videoDuration = [video] { return video ? video->duration() : 0.0; };
    env.reveal = [](const QString &path) { FileRevealer::reveal(path); };

    // The slot needs a place to remember the open sheet between signals. The shared pointer keeps
    // that place alive with the connection, and the QPointer inside it turns null when the sheet
    // is deleted.
    auto sheet = std::make_shared<QPointer<ManualRecognitionSheet>>();
    const QPointer<ReadyRootView> window(root);
    QObject::connect(store, &SubtitleStore::manualRecognitionPresentedChanged, root, [window, store, env, sheet] {
        if (!store->isManualRecognitionPresented()) {
            // Another video was opened (or the sheet closed itself): it goes.
            if (*sheet)
                (*sheet)->reject();
            return;
        }
        if (!window || *sheet)
            return;
        auto *dialog = new ManualRecognitionSheet(env, window->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        *sheet = dialog;
        // However the sheet closes, the store's flag is reset, so presenting it again later counts
        // as a change. The store is also the context object, so the connection ends with it and
        // the plain pointer is not used afterwards.
        QObject::connect(dialog, &QDialog::finished, store, [store] { store->setManualRecognitionPresented(false); });
        dialog->open();
    });
}

} // namespace

namespace RecognitionDialogsInstaller {

void install(ReadyRootView *root, AppDependencies &dependencies, FileDialogService *fileDialogs,
             AppQuitCoordinator *coordinator)
{
    if (!root)
        return;
    AppQuitCoordinator *quit = coordinator ? coordinator : &AppQuitCoordinator::shared();
    new QuitQuestionPresenter(root->dialogLayers(), kQuitLayer, quit, root);
    // The root view owns the presenter as its parent, so no pointer is kept. The quit question
    // above is set up even without a subtitle store, since it takes only the layers and the
    // coordinator.
    if (dependencies.subtitleStore())
        new RecognitionPresenter(root, dependencies, quit);
    installManualSheet(root, dependencies, fileDialogs);
}

} // namespace RecognitionDialogsInstaller
