/*
 * Wires the main window to the state that asks for recognition dialogs. The quit question gets a
 * presenter that follows the coordinator by itself, while the manual sheet is opened and closed
 * from the subtitle store's presented flag. That flag and the sheet are kept in step both ways: a
 * change of the flag opens or rejects the sheet, and a finished sheet resets the flag.
 */
#include "Views/Subtitle/RecognitionDialogsInstaller.h"

#include "Infrastructure/AppDependencies.h"
#include "Infrastructure/AppQuitCoordinator.h"
#include "Platform/Widgets/FileRevealer.h"
#include "Stores/SubtitleStore.h"
#include "Stores/VideoStore.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Subtitle/ManualRecognitionSheet.h"
#include "Views/Subtitle/QuitQuestionPresenter.h"

#include <QPointer>

namespace {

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
    const QPointer<VideoStore> video = deps.videoStore();
    // The video is looked up at each call, so the sheet sees the current one; once the video store
    // is gone it gets an empty path and a duration of 0.
    env.videoPath = [video] { return video ? video->videoPath() : QString(); };
    env.videoDuration = [video] { return video ? video->duration() : 0.0; };
    env.reveal = [](const QString &path) { FileRevealer::reveal(path); };

    // The holder is shared because the handler below is a const lambda that must remember its
    // sheet between signals. The QPointer inside turns null when the sheet is deleted, which
    // allows the next one.
    auto sheet = std::make_shared<QPointer<ManualRecognitionSheet>>();
    const QPointer<ReadyRootView> window(root);
    QObject::connect(store, &SubtitleStore::manualRecognitionPresentedChanged, root, [window, store, env, sheet] {
        if (!store->isManualRecognitionPresented()) {
            // Another video was opened (or the sheet closed itself): it goes.
            if (*sheet)
                (*sheet)->reject();
            return;
        }
        // A repeated signal while a sheet still exists must not stack a second one.
        if (!window || *sheet)
            return;
        auto *dialog = new ManualRecognitionSheet(env, window->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        *sheet = dialog;
        // Accepting and rejecting both end in finished, so the store does not go on presenting a
        // sheet that has closed.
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
    // The pointer is not kept: the presenter connects itself in its constructor, and root owns it
    // as its parent.
    new QuitQuestionPresenter(root->dialogLayers(), kQuitLayer,
                              coordinator ? coordinator : &AppQuitCoordinator::shared(), root);
    installManualSheet(root, dependencies, fileDialogs);
}

} // namespace RecognitionDialogsInstaller
