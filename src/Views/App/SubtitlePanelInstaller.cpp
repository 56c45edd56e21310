/*
 * Connects the subtitle store to the parts of the main window that show or use cues: the two list
 * panels, the overlay, the voice regions in the waveform, the playhead reactions, the clipboard,
 * and the export and import sheets. Views read the store through a shared environment, while the
 * sheets open when the store's state asks for them and reset that state on closing. Things that
 * mirror the document are connected to its change signal and also run once by hand, so a document
 * that is already loaded shows at once.
 */
#include "Views/App/SubtitlePanelInstaller.h"

#include "App/AppDependencies.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Subtitle/SubtitleUICommands.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/PlayheadReactions.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SubtitlePoiPanelInstaller.h"
#include "Views/Subtitle/RecognitionStartFlow.h"
#include "Views/Subtitle/SubtitleExportSheet.h"
#include "Views/Subtitle/SubtitleImportReviewSheet.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "Views/Subtitle/SubtitleSectionTrailing.h"
#include "Views/Waveform/WaveformView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Hands over the full set of regions again instead of a difference, copied into the list type the
// waveform takes.
void followRegions(ReadyRootView *root, SubtitleStore *store)
{
    if (!root->waveformView())
        return;
    const std::vector<WaveformRegion> regions = store->voiceRegions();
    root->waveformView()->setRegions(QList<WaveformRegion>(regions.begin(), regions.end()));
}

} // namespace

void SubtitlePanelInstaller::install(ReadyRootView *root, AppDependencies &dependencies,
                                     std::function<void()> openSettings)
{
    SubtitleStore *store = dependencies.subtitleStore();
    if (!root || !store)
        return;
    SubtitlePanelEnvironment env;
    env.subtitleStore = store;
    env.cutPointStore = dependencies.cutPointStore();
    env.videoStore = dependencies.videoStore();
    env.configStore = dependencies.configStore();
    env.toastStore = dependencies.toastStore();
    env.landscapePanelStore = dependencies.landscapePanelStore();
    // The file dialogs are borrowed from the video store, so without that store this is null.
    env.fileDialogs = dependencies.videoStore() ? dependencies.videoStore()->fileDialogService() : nullptr;
    // Without a way to the settings, requestRecognition stays empty. Otherwise it keeps a pointer
    // to the dependencies, which must therefore outlive the views holding this environment.
    if (openSettings) {
        AppDependencies *deps = &dependencies;
        env.requestRecognition = [deps, openSettings](QWidget *parent) {
            RecognitionStartFlow::request(parent, *deps, openSettings);
        };
    }

    SidePanelContent content;
    content.landscape = new SubtitleListView(env, {true, false});
    content.portrait = new SubtitleListView(env, {false, false});
    content.portraitHeader = new SubtitleSectionTrailing(env);
    root->setSidePanel(SidePanel::subtitles, content);
    // Without cues the portrait panel shows a placeholder card in place of
    // the subtitle section.
    if (EditorLayout *editor = root->editorLayout()) {
        const QPointer<EditorLayout> target(editor);
        // Follows the displayed list and not the mere presence of a document: a document without a
        // displayed cue still gives the placeholder.
        const auto followCues = [target, store] {
            if (target)
                target->setHasSubtitles(!store->displayList().empty());
        };
        QObject::connect(store, &SubtitleStore::subtitleDocumentChanged, editor, followCues);
        followCues();
    }
    SubtitlePoiPanelInstaller::install(root->editorLayout(), env);
    // The store itself is the overlay's source of the current text.
    root->setSubtitleSource(store);

    // Plain text only: cue texts are never offered as rich text or HTML.
    store->setClipboardWriter([](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(text);
        }
    });

    // The current cue follows the playhead ahead of the segment highlight.
    if (PlayheadReactions *reactions = root->playheadReactions())
        reactions->setSubtitleStore(store);
    QObject::connect(store, &SubtitleStore::subtitleDocumentChanged, root, [root, store] { followRegions(root, store); });
    followRegions(root, store);

    const QPointer<ReadyRootView> window(root);
    // Closing the sheet sets the flag back to false. If that raises this signal again, the slot
    // returns at its first check and no second sheet opens.
    QObject::connect(store, &SubtitleStore::exportSheetPresentedChanged, root, [window, store, env] {
        if (!window || !store->isExportSheetPresented())
            return;
        FileDialogService *dialogs = env.fileDialogs;
        const QPointer<ToastStore> toasts = env.toastStore;
        auto *sheet = new SubtitleExportSheet(
            [store, dialogs, toasts](SubtitleExportFormat format) {
                SubtitleUICommands::exportAs(format, store, dialogs, toasts);
            },
            window->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sheet, &QDialog::finished, store, [store] { store->setExportSheetPresented(false); });
        sheet->open();
    });

    // Shared with the slot so it can remember the open review between signals. While one is open,
    // another pending import does not open a second sheet.
    auto reviewOpen = std::make_shared<QPointer<SubtitleImportReviewSheet>>();
    QObject::connect(store, &SubtitleStore::pendingImportChanged, root, [window, store, env, reviewOpen] {
        if (!window || !store->pendingImport() || *reviewOpen)
            return;
        // Copied out of the store, because closing the sheet clears the pending import there,
        // while the sheet and its confirm callback still work with this one.
        const SubtitleImportPreparation preparation = *store->pendingImport();
        const bool confirm = store->importReplacesSubtitles();
        const QPointer<ToastStore> toasts = env.toastStore;
        auto *sheet = new SubtitleImportReviewSheet(
            preparation, confirm,
            [store, preparation, toasts] {
                // A QCoro task starts at once and runs on after its handle is dropped, so the
                // callback returns without waiting for the import to finish.
                QCoro::Task<void> committing = SubtitleUICommands::commitImport(preparation, store, toasts);
                Q_UNUSED(committing);
            },
            window->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        *reviewOpen = sheet;
        // Runs for a confirmed and for a rejected review alike. The cleared import ends at the
        // slot's first check, and a later one can open a new sheet.
        QObject::connect(sheet, &QDialog::finished, store, [store] { store->setPendingImport(std::nullopt); });
        sheet->open();
    });
}
