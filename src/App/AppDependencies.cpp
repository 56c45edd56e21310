#include "App/AppDependencies.h"

#include "App/AppDelegate.h"
#include "App/AppQuitCoordinator.h"
#include "App/SubtitleServiceRecognitionRunner.h"
#include "Foundation/FileDialogService.h"
#include "Foundation/KeyboardControl.h"
#include "Foundation/SerialFileWriter.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/Cloud/CloudEndpoints.h"
#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"
#include "Services/ProjectRepository.h"
#include "Services/Recognition/DoubaoASRClient.h"
#include "Services/Speech/AppleSpeechRecognitionPipeline.h"
#include "Services/Subtitle/ManualRecognitionWorkflow.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleAudioExporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Update/UpdateChecker.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/ThumbnailService.h"
#include "Services/Video/VideoService.h"
#include "Services/Video/WaveformEngine.h"
#include "Stores/Batch/BatchProxyOperation.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/Batch/BatchSubtitleOperation.h"
#include "Stores/BatchActivity.h"
#include "Stores/Cloud/CloudAccountGateState.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/BuiltInExportPresetSource.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/Config/UserPresetLookup.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Export/ExportStore.h"
#include "Stores/GuidanceStore.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/ToastStore.h"
#include "Stores/UnsavedWork.h"
#include "Stores/Update/FeedbackStore.h"
#include "Stores/Update/UpdateStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"

#include <QDir>
#include <QPointer>

#include <stdexcept>

AppDependencies::AppDependencies(const ToolLocator &toolLocator, AppDelegate *appDelegate, Options options)
    : m_toolLocator(toolLocator)
{
    // --- Services, in dependency order: the runner before everything that
    // runs ffmpeg, the project repository before everything that reads a data folder.
    m_videoService = std::make_shared<VideoService>(m_toolLocator);
    m_ffmpegRunner = std::make_shared<FFmpegRunner>(m_toolLocator);
    m_metadataService = std::make_shared<MetadataService>(m_toolLocator);
    m_projectRepository = std::make_shared<ProjectRepository>();
    m_hardwareEncoderService = std::make_shared<HardwareEncoderService>(m_toolLocator);
    m_cutService = std::make_shared<CutService>(*m_ffmpegRunner, *m_videoService, *m_metadataService,
                                                *m_hardwareEncoderService);
    m_subtitleRepository = std::make_shared<SubtitleDocumentRepository>();
    m_recognitionImporter = std::make_shared<RecognitionImporter>(*m_subtitleRepository);
    m_manualAudioExporter = std::make_shared<SubtitleAudioExporter>(*m_ffmpegRunner);
    m_manualRecognitionWorkflow =
        std::make_unique<ManualRecognitionWorkflow>(*m_manualAudioExporter, *m_subtitleRepository, *m_videoService);
    // The cloud client, when this build names a secure cloud address; without
    // one there is no client, nothing is logged and the cloud features say
    // the service is not configured.
    const auto endpoints = CloudEndpoints::resolveFromBuild();
    const CloudEndpoints *cloudEndpoints = std::get_if<CloudEndpoints>(&endpoints);
    if (cloudEndpoints)
        m_cloudClient = std::make_shared<CloudAPIClient>(cloudEndpoints->apiBaseURL);
    // The one recognition service, with its Doubao and cloud clients and the
    // on-device recogniser.
    m_doubaoClient = std::make_shared<DoubaoASRClient>();
    SubtitleService::Collaborators recognition;
    recognition.ffmpegRunner = m_ffmpegRunner.get();
    recognition.videoService = m_videoService.get();
    recognition.asrClient = m_doubaoClient;
    recognition.documents = m_subtitleRepository.get();
    recognition.importer = m_recognitionImporter.get();
    m_speechPipeline = std::make_shared<AppleSpeechRecognitionPipeline>(*m_ffmpegRunner);
    recognition.speechPipeline = m_speechPipeline;
    recognition.cloudClient = m_cloudClient;
    SubtitleService::Options recognitionOptions;
    recognitionOptions.sleep = options.recognitionSleep;
    recognitionOptions.monotonicMs = options.recognitionClockMs;
    recognitionOptions.randomUnit = options.recognitionRandomUnit;
    m_subtitleService = std::make_unique<SubtitleService>(std::move(recognition), std::move(recognitionOptions));
    m_recognitionRunner = std::make_unique<SubtitleServiceRecognitionRunner>(*m_subtitleService);
    m_waveformEngine = std::make_shared<WaveformEngine>(*m_ffmpegRunner);
    ThumbnailService::Options thumbnailOptions;
    thumbnailOptions.cacheCostLimit = qint64(134217728);
    m_thumbnailService = std::make_shared<ThumbnailService>(m_toolLocator, thumbnailOptions);
    m_settingsWriter = std::make_shared<SerialFileWriter>();

    // --- Stores.
    if (!options.makePlayerBackend)
        throw std::invalid_argument("AppDependencies: no player backend factory");
    std::unique_ptr<PlayerBackend> player = options.makePlayerBackend();
    if (!player)
        throw std::invalid_argument("AppDependencies: the player backend factory made no player");
    VideoStore::Options videoOptions;
    videoOptions.fileDialogs = options.fileDialogs;
    m_videoStore = std::make_unique<VideoStore>(m_videoService, std::move(player), std::move(videoOptions));
    // Every file panel starts in the open video's folder; a store torn down leaves none.
    if (options.fileDialogs) {
        QPointer<VideoStore> video(m_videoStore.get());
        options.fileDialogs->startFolder().setOpenVideoPath([video] { return video ? video->videoPath() : QString(); });
    }
    m_cutPointStore = std::make_unique<CutPointStore>(m_videoStore.get(), m_projectRepository);
    m_presetStore = std::make_unique<UserPresetStore>(
        options.configFolder.isEmpty() ? QString() : QDir(options.configFolder).filePath(QStringLiteral("presets.json")),
        m_settingsWriter);
    m_exportStore = std::make_unique<ExportStore>(m_cutService);
    ConfigStore::Options configOptions;
    configOptions.folder = options.configFolder;
    configOptions.writer = m_settingsWriter;
    configOptions.applyAppearance = options.applyAppearance;
    configOptions.credentials = options.credentials;
    m_configStore = std::make_unique<ConfigStore>(std::move(configOptions));
    // The recognition settings stay as they are while a recognition or a batch runs.
    // The recognition settings stay as they are while the store recognises, a
    // batch runs, or the service still winds a stopped run down.
    m_configStore->attachRecognitionLock([service = m_subtitleService.get(), this] {
        const BatchActivity *batch = batchActivity();
        return service->isBusy() || (m_subtitleStore && m_subtitleStore->isRecognitionBusy()) ||
               (batch && batch->isRunning());
    });
    m_feedbackStore = std::make_unique<FeedbackStore>(m_cloudClient.get(), m_configStore.get());
    // The standard settings and the build's version.
    m_guidanceStore = std::make_unique<GuidanceStore>();
    m_projectStore = std::make_unique<ProjectStore>();
    m_landscapePanelStore = std::make_unique<LandscapePanelStore>();
    m_subtitleStore = std::make_unique<SubtitleStore>(m_subtitleRepository);

    // --- Wiring. First the export store, to the stores it reads and writes.
    m_exportStore->attach(m_videoStore.get(), m_cutPointStore.get(), m_configStore.get(), m_presetStore.get());
    // The cut-point store sees the presets through two narrow
    // views; once it has them it turns marks of presets it did not know into
    // preset marks where the preset exists.
    m_presetLookup = std::make_unique<UserPresetLookup>(m_presetStore.get());
    m_exportPresetSource = std::make_unique<BuiltInExportPresetSource>();
    m_cutPointStore->attachExportPresetSource(m_exportPresetSource.get());
    m_cutPointStore->attachPresetStore(m_presetLookup.get());
    // The player store holds the waveform engine and the
    // thumbnails strongly and the configuration (speed presets) weakly.
    m_videoStore->attach(m_waveformEngine);
    m_videoStore->attach(m_thumbnailService);
    m_videoStore->attach(m_configStore.get());
    // The subtitle store reads the player, saves its marks with the project
    // and keeps the overlay style in the configuration.
    m_subtitleStore->attach(m_videoStore.get(), m_cutPointStore.get(), m_configStore.get());
    m_cutPointStore->attachSubtitleStore(m_subtitleStore.get());
    m_projectStore->attach(m_videoStore.get(), m_configStore->fileHistoryAccess(), m_subtitleStore.get());
    // A file chosen in the open panel opens through the project store too.
    m_videoStore->setOpenChosenVideo(
        [projects = QPointer<ProjectStore>(m_projectStore.get())](const QString &path, const QString &fileName) {
            if (projects)
                projects->openVideoExternal(path, fileName);
        });

    // Before any video can open: every change of video resets the per-video
    // stores and loads the new video's project.
    m_videoChangeHandler = std::make_unique<VideoChangeHandler>(m_videoStore.get(), m_cutPointStore.get(),
                                                                m_projectStore.get(), m_guidanceStore.get());
    m_videoChangeHandler->attachLandscapePanelStore(m_landscapePanelStore.get());
    m_videoChangeHandler->attachSubtitleStore(m_subtitleStore.get());

    m_toastStore = std::make_unique<ToastStore>();
    CloudAccountStore::Options cloudOptions;
    cloudOptions.openURL = options.openURL;
    m_cloudAccountStore = std::make_unique<CloudAccountStore>(
        m_cloudClient.get(), cloudEndpoints ? cloudEndpoints->purchaseURL() : std::nullopt,
        cloudEndpoints ? cloudEndpoints->rechargeURL() : std::nullopt,
        cloudEndpoints ? cloudEndpoints->termsURL() : std::nullopt, m_cloudClient != nullptr, std::move(cloudOptions));
    // Recognitions of the open video run through the subtitle store, with the
    // cost preview read from the account store, which it refreshes at once;
    // the batch store joins once it exists.
    m_subtitleStore->attachRecognition(m_recognitionRunner.get(), m_cloudAccountStore.get(), nullptr);
    m_subtitleStore->attachManualWorkflow(m_manualRecognitionWorkflow.get());
    m_cloudAccountGate = std::make_unique<CloudAccountGateState>(m_cloudAccountStore.get());
    if (options.observeAppActivation) {
        CloudAccountStore *cloud = m_cloudAccountStore.get();
        options.observeAppActivation(cloud, [cloud] { cloud->handleAppDidBecomeActive(); });
    }
    // The batch operations in the order the window offers them (the first is
    // chosen at start); both share the prober.
    QList<std::shared_ptr<BatchOperation>> batchOperations;
    batchOperations.append(std::make_shared<BatchProxyOperation>(m_cutService));
    batchOperations.append(std::make_shared<BatchSubtitleOperation>(
        m_subtitleService.get(), m_configStore.get(), m_cloudAccountStore.get(), m_videoService, m_subtitleStore.get()));
    m_batchStore = std::make_unique<BatchStore>(std::move(batchOperations));
    // The batch store reads the open video's folder, has the player look for
    // new proxies after a run and warns through the toast. The quit guard asks
    // both stores about running remote work.
    m_batchStore->attach(m_videoStore.get());
    m_batchStore->attach(m_toastStore.get());
    // The player store tells through it what the user must know of a file that opened.
    m_videoStore->attach(m_toastStore.get());
    // The subtitle store knows a batch runs: its settings are locked and its
    // back end is not changed under the batch.
    m_subtitleStore->attachBatch(m_batchStore.get());
    AppQuitCoordinator::shared().attach(m_subtitleStore.get(), m_batchStore.get());
    // What a save could not write stays pending in its store; a quit writes it first.
    m_unsavedWork = std::make_unique<UnsavedWork>();
    m_unsavedWork->attach(
        {m_cutPointStore.get(), m_subtitleStore.get(), m_configStore.get(), m_presetStore.get()});
    AppQuitCoordinator::shared().attachUnsaved(m_unsavedWork.get());
    // No request pending until a view asks for a page.
    m_settingsRouter = std::make_unique<SettingsRouter>();
    m_version = AppVersion::current();
    // The update checks: the first runs 10 to 15 seconds from now when the
    // build names a feed; without one the store never checks on its own.
    UpdateStore::Options updateOptions;
    updateOptions.defaults = options.updateDefaults;
    updateOptions.openUrl = options.openURL;
    updateOptions.copyText = options.copyText;
    std::shared_ptr<UpdateFeedFetcher> fetcher =
        options.updateFetcher ? options.updateFetcher : std::make_shared<UpdateChecker>();
    m_updateStore = std::make_unique<UpdateStore>(m_version, std::move(fetcher), m_toastStore.get(),
                                                  std::move(updateOptions));
    m_updateStore->start();

    // The keyboard control listens from here on, once every store it acts on exists.
    if (options.makeKeyboardManager) {
        m_keyboardManager = options.makeKeyboardManager(m_videoStore.get(), m_cutPointStore.get(),
                                                        m_configStore.get(), m_toastStore.get());
        if (m_keyboardManager)
            m_keyboardManager->start();
    }

    // Last: from now on files handed over by the system are opened.
    if (appDelegate)
        appDelegate->setProjectStore(m_projectStore.get());
}

RecognitionActivity *AppDependencies::recognitionActivity() const { return m_subtitleStore.get(); }

const CloudAccountState *AppDependencies::cloudAccountState() const
{
    return m_cloudAccountGate ? m_cloudAccountGate->ifPresent() : nullptr;
}

const AppleSpeechSupport *AppDependencies::speechSupport() const { return &m_speechPipeline->support(); }
BatchActivity *AppDependencies::batchActivity() const { return m_batchStore.get(); }

ProxyGenerationRequester *AppDependencies::proxyGenerationRequester() const { return m_exportStore.get(); }

ProxyTaskProgress *AppDependencies::proxyTaskProgress() const { return m_exportStore.get(); }

SegmentExportRequester *AppDependencies::segmentExportRequester() const { return m_exportStore.get(); }

AppDependencies::~AppDependencies()
{
    // No key press reaches a store being torn down.
    if (m_keyboardManager) {
        m_keyboardManager->stop();
        m_keyboardManager.reset();
    }
    // Stores go before the services they use (reverse order of creation).
    AppQuitCoordinator::shared().attachUnsaved(nullptr);
    m_unsavedWork.reset();
    m_videoChangeHandler.reset();
    // A batch still running is cancelled; its late results find the store gone.
    AppQuitCoordinator::shared().attach(m_subtitleStore.get(), nullptr);
    m_batchStore.reset();
    // Nothing a run still finishing writes back lands in a store being torn down.
    m_exportStore.reset();
    m_updateStore.reset();
    m_settingsRouter.reset();
    m_subtitleStore->attachRecognition(m_recognitionRunner.get(), nullptr, nullptr);
    m_cloudAccountStore.reset();
    m_toastStore.reset();
    AppQuitCoordinator::shared().attach(nullptr, nullptr);
    m_cutPointStore->attachSubtitleStore(nullptr);
    m_subtitleStore.reset();
    m_landscapePanelStore.reset();
    m_projectStore.reset();
    m_guidanceStore.reset();
    m_feedbackStore.reset();
    m_cutPointStore.reset();
    m_configStore.reset();
    m_presetStore.reset();
    m_videoStore.reset();
}
