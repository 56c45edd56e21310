#pragma once

#include "Foundation/AppVersion.h"
#include "Foundation/CancellationToken.h"
#include "Models/AppearanceMode.h"
#include "Platform/ToolLocator.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class AppDelegate;
class QObject;
class AppleSpeechRecognitionPipeline;
class AppleSpeechSupport;
class BatchActivity;
class BatchStore;
class BuiltInExportPresetSource;
class CloudAPIClient;
class CloudAccountStore;
class ConfigStore;
class CredentialStore;
class CutService;
class CutPointStore;
class DoubaoASRClient;
class ExportStore;
class FFmpegRunner;
class FeedbackStore;
class FileDialogService;
class GuidanceStore;
class HardwareEncoderService;
class KeyboardControl;
class LandscapePanelStore;
class ManualRecognitionWorkflow;
class MetadataService;
class PlayerBackend;
class QSettings;
class ProjectRepository;
class ProjectStore;
class ProxyGenerationRequester;
class ProxyTaskProgress;
class RecognitionActivity;
class RecognitionImporter;
class SerialFileWriter;
class SegmentExportRequester;
class SettingsRouter;
class SubtitleAudioExporter;
class SubtitleDocumentRepository;
class CloudAccountGateState;
class CloudAccountState;
class SubtitleServiceRecognitionRunner;
class SubtitleStore;
class SubtitleService;
class ThumbnailService;
class ToastStore;
class UpdateFeedFetcher;
class UnsavedWork;
class UpdateStore;
class UserPresetLookup;
class UserPresetStore;
class VideoChangeHandler;
class VideoService;
class VideoStore;
class WaveformEngine;

// The composition root: made once, when the start-up check has found the
// tools, it creates every service and store in a fixed order, links the
// stores, hands the project store to the application delegate, and owns all
// of them for the life of the process. Interface thread only.
class AppDependencies
{
public:
    struct Options {
        // Applies the appearance setting to the whole application (at load and on change).
        std::function<void(AppearanceMode)> applyAppearance;
        // The open panel used by the player store (not owned; may be null).
        FileDialogService *fileDialogs = nullptr;
        // Makes the media player of the player store. Required: the player
        // lives with the interface (libmpv and its drawing surface), which
        // this root does not link against, so the side that shows the
        // windows supplies it.
        std::function<std::unique_ptr<PlayerBackend>()> makePlayerBackend;
        // Makes the keyboard control of the main window from the player,
        // cut-point, configuration and toast stores (it filters the
        // windows' key presses, so the interface side supplies it). Null: no
        // keyboard control, as in tests that drive the stores directly.
        std::function<std::unique_ptr<KeyboardControl>(VideoStore *, CutPointStore *, ConfigStore *, ToastStore *)>
            makeKeyboardManager;
        // The configuration folder; empty: the standard one. For tests.
        QString configFolder;
        // Opens a web page in the user's browser (the cloud trade and terms
        // pages, the update downloads). Null: those pages do not open.
        std::function<void(const QUrl &)> openURL;
        // Calls `onActive` on the interface thread each time the application
        // becomes the active one, for as long as `context` lives. Null: never.
        std::function<void(QObject *context, std::function<void()> onActive)> observeAppActivation;
        // Puts a text on the clipboard (the interface side has it); null: nothing is copied.
        std::function<void(const QString &)> copyText;
        // Fetches the update manifests; null: the HTTPS checker. For tests.
        std::shared_ptr<UpdateFeedFetcher> updateFetcher;
        // The update checks' settings; null: the standard settings. For tests.
        QSettings *updateDefaults = nullptr;
        // Where the configuration's secrets are kept; null: the desktop
        // session's Secret Service. For tests.
        std::shared_ptr<CredentialStore> credentials;
        // The recognition service's waits, its monotonic clock and its
        // jitter; null: real timers and clocks. For tests in virtual time.
        std::function<QCoro::Task<void>(std::chrono::milliseconds, CancellationToken)> recognitionSleep;
        std::function<qint64()> recognitionClockMs;
        std::function<double()> recognitionRandomUnit;
    };

    AppDependencies(const ToolLocator &toolLocator, AppDelegate *appDelegate, Options options);
    ~AppDependencies();
    AppDependencies(const AppDependencies &) = delete;
    AppDependencies &operator=(const AppDependencies &) = delete;

    // Stores, in the order they are handed to the windows.
    VideoStore *videoStore() const { return m_videoStore.get(); }
    CutPointStore *cutPointStore() const { return m_cutPointStore.get(); }
    UserPresetStore *presetStore() const { return m_presetStore.get(); }
    // The export workflow: requests, preflight, runs, receipts and proxies.
    ExportStore *exportStore() const { return m_exportStore.get(); }
    ConfigStore *configStore() const { return m_configStore.get(); }
    // The feedback form and history; always present, sends nothing without a cloud client.
    FeedbackStore *feedbackStore() const { return m_feedbackStore.get(); }
    GuidanceStore *guidanceStore() const { return m_guidanceStore.get(); }
    ProjectStore *projectStore() const { return m_projectStore.get(); }
    // Which card of the landscape side column is folded.
    LandscapePanelStore *landscapePanelStore() const { return m_landscapePanelStore.get(); }
    // The open video's subtitles: document, current cue, marks, overlay style.
    SubtitleStore *subtitleStore() const { return m_subtitleStore.get(); }
    ToastStore *toastStore() const { return m_toastStore.get(); }
    // The cloud service's price list, account and usage; always present, and
    // not configured (no client) when this build has no cloud address.
    CloudAccountStore *cloudAccountStore() const { return m_cloudAccountStore.get(); }
    // The account store as the recognition readiness check reads it.
    const CloudAccountState *cloudAccountState() const;
    // Requests to show a settings page, from any window; read by the settings panel.
    SettingsRouter *settingsRouter() const { return m_settingsRouter.get(); }
    // Resets the per-video stores and loads the project whenever the open video changes.
    VideoChangeHandler *videoChangeHandler() const { return m_videoChangeHandler.get(); }
    // The update checks: schedule, outcome, the update sheet's flag; started at once.
    UpdateStore *updateStore() const { return m_updateStore.get(); }
    // Batch processing over the open video's folder: proxies, then subtitles.
    BatchStore *batchStore() const { return m_batchStore.get(); }
    // Listening from creation until the root is torn down; null without a factory.
    KeyboardControl *keyboardManager() const { return m_keyboardManager.get(); }
    // The edits of the project, subtitle and settings stores a save could not
    // write: the save banner retries them, the quit guard writes them first.
    UnsavedWork *unsavedWork() const { return m_unsavedWork.get(); }

    // What the main window's header reads of the export, batch and subtitle
    // stores: asking for a proxy, the background proxy run, the batch run and
    // the recognition. The recognition view is null until that
    // store joins the root; the header then leaves out what needs it.
    ProxyGenerationRequester *proxyGenerationRequester() const;
    ProxyTaskProgress *proxyTaskProgress() const;
    BatchActivity *batchActivity() const;
    RecognitionActivity *recognitionActivity() const;
    // The segment list's export entry points, served by the export store.
    SegmentExportRequester *segmentExportRequester() const;

    const ToolLocator &toolLocator() const { return m_toolLocator; }
    const AppVersion &version() const { return m_version; }

    // The services. The player store shares the prober, the waveform engine
    // and the thumbnails; the others await the stores that will own them.
    VideoService *videoService() const { return m_videoService.get(); }
    FFmpegRunner *ffmpegRunner() const { return m_ffmpegRunner.get(); }
    MetadataService *metadataService() const { return m_metadataService.get(); }
    std::shared_ptr<ProjectRepository> projectRepository() const { return m_projectRepository; }
    HardwareEncoderService *hardwareEncoderService() const { return m_hardwareEncoderService.get(); }
    // The export runner, shared with the export store.
    CutService *cutService() const { return m_cutService.get(); }
    WaveformEngine *waveformEngine() const { return m_waveformEngine.get(); }
    ThumbnailService *thumbnailService() const { return m_thumbnailService.get(); }
    // The manual recognition path (for the subtitle store).
    ManualRecognitionWorkflow *manualRecognitionWorkflow() const { return m_manualRecognitionWorkflow.get(); }
    // The one client of the cloud recognition service; null when the build's
    // cloud endpoints do not resolve (then every cloud feature reports "not configured").
    CloudAPIClient *cloudClient() const { return m_cloudClient.get(); }
    // Runs one recognition at a time on the chosen back end (for the subtitle
    // store and the batch run); its runs lock the recognition settings.
    SubtitleService *subtitleService() const { return m_subtitleService.get(); }
    // Which on-device languages exist and whether their models are installed (for the settings page).
    const AppleSpeechSupport *speechSupport() const;

private:
    ToolLocator m_toolLocator;

    // Services. The root keeps every one of them: the player store shares the
    // prober, waveform engine and thumbnails; until the export store exists
    // the cut service with the runner, metadata, repository and hardware
    // prober stay only here. Declared before the stores so they outlive them.
    std::shared_ptr<VideoService> m_videoService;
    std::shared_ptr<FFmpegRunner> m_ffmpegRunner;
    std::shared_ptr<MetadataService> m_metadataService;
    std::shared_ptr<ProjectRepository> m_projectRepository;
    std::shared_ptr<HardwareEncoderService> m_hardwareEncoderService;
    std::shared_ptr<CutService> m_cutService;
    std::shared_ptr<WaveformEngine> m_waveformEngine;
    std::shared_ptr<ThumbnailService> m_thumbnailService;
    std::shared_ptr<SubtitleDocumentRepository> m_subtitleRepository;
    std::shared_ptr<RecognitionImporter> m_recognitionImporter;
    // The manual workflow's own exporter; the subtitle service will hold a second one.
    std::shared_ptr<SubtitleAudioExporter> m_manualAudioExporter;
    std::unique_ptr<ManualRecognitionWorkflow> m_manualRecognitionWorkflow;
    // Shared with the recognition service, whose abandoned runs may still send a cancel.
    std::shared_ptr<CloudAPIClient> m_cloudClient;
    std::shared_ptr<DoubaoASRClient> m_doubaoClient;
    std::shared_ptr<AppleSpeechRecognitionPipeline> m_speechPipeline;
    std::unique_ptr<SubtitleService> m_subtitleService;
    std::unique_ptr<SubtitleServiceRecognitionRunner> m_recognitionRunner;
    std::unique_ptr<CloudAccountGateState> m_cloudAccountGate;
    // The one background writer of the settings and presets files: changes
    // made on the interface thread are written there in order.
    std::shared_ptr<SerialFileWriter> m_settingsWriter;

    // Stores.
    std::unique_ptr<VideoStore> m_videoStore;
    std::unique_ptr<CutPointStore> m_cutPointStore;
    std::unique_ptr<UserPresetStore> m_presetStore;
    std::unique_ptr<ExportStore> m_exportStore;
    std::unique_ptr<ConfigStore> m_configStore;
    std::unique_ptr<FeedbackStore> m_feedbackStore;
    std::unique_ptr<GuidanceStore> m_guidanceStore;
    std::unique_ptr<ProjectStore> m_projectStore;
    std::unique_ptr<LandscapePanelStore> m_landscapePanelStore;
    std::unique_ptr<ToastStore> m_toastStore;
    std::unique_ptr<CloudAccountStore> m_cloudAccountStore;
    std::unique_ptr<SubtitleStore> m_subtitleStore;
    std::unique_ptr<BatchStore> m_batchStore;
    std::unique_ptr<SettingsRouter> m_settingsRouter;
    std::unique_ptr<UpdateStore> m_updateStore;
    std::unique_ptr<UnsavedWork> m_unsavedWork;
    // Holds the stores above weakly; stopped and destroyed first.
    std::unique_ptr<KeyboardControl> m_keyboardManager;

    // The cut-point store's views of the user presets and of the built-in catalogue.
    std::unique_ptr<UserPresetLookup> m_presetLookup;
    std::unique_ptr<BuiltInExportPresetSource> m_exportPresetSource;
    std::unique_ptr<VideoChangeHandler> m_videoChangeHandler;

    AppVersion m_version;
};
