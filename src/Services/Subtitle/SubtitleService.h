#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Cloud/StorageSettings.h"
#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/PendingRecognitionCancelRun.h"
#include "Models/Subtitle/RecognitionAudioQuality.h"
#include "Models/Subtitle/RecognitionCancelResult.h"
#include "Models/Subtitle/SubtitleLogStatus.h"
#include "Models/Subtitle/SubtitleRecognitionRequest.h"
#include "Models/SubtitleCancelBillingTier.h"
#include "Services/Recognition/ASRQueryResult.h"
#include "Services/Recognition/AudioValidation.h"
#include "Services/Recognition/RecognitionTaskRepository.h"
#include "Services/Subtitle/CloudRunEnvironment.h"
#include "Services/Subtitle/RecognitionActiveRun.h"
#include "Services/Subtitle/SubtitleAudioExporter.h"
#include "Services/Subtitle/SubtitleEventStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppleSpeechRecognitionPipeline;
class AudioObjectStorage;
class CloudAPIClient;
class DoubaoASRClient;
class FFmpegRunner;
class RecognitionImporter;
class SubtitleDocumentRepository;
class SubtitleEventChannel;
class VideoService;

// The application's one recognition service. It takes one request at a time,
// runs it on the back end the request names and reports it as a stream of
// events that ends with the saved document, with a result the parser rejected
// (no error), or with the error. A reader stops a run by dropping its stream;
// `cancelActiveRecognitionNow` frees the service at once while the old run
// unwinds. Every file a run writes goes to the data folder of the video the
// request named, whichever video is open by then.
//
// The runs of the web services (DoubaoRecognitionRun, CloudRecognitionRun)
// are made by the service for each request; they reach it through a guarded
// pointer, since they may outlive it, and use its collaborators, its shared
// steps and the record of the run in progress.
//
// Interface thread only; runs interleave with the other operations at their
// waits (ffmpeg, the network, the poll's sleeps).
class SubtitleService : public QObject
{
    Q_OBJECT

public:
    using ActiveRun = RecognitionActiveRun;

    using StorageFactory = std::function<std::shared_ptr<AudioObjectStorage>(const StorageSettings &)>;
    // Waits on a monotonic clock; throws CancellationError when `token` is cancelled.
    using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds, CancellationToken)>;

    struct Collaborators {
        const FFmpegRunner *ffmpegRunner = nullptr;
        VideoService *videoService = nullptr;
        std::shared_ptr<DoubaoASRClient> asrClient;
        const SubtitleDocumentRepository *documents = nullptr;
        RecognitionImporter *importer = nullptr;
        RecognitionTaskRepository tasks;
        // The on-device recogniser; null: the on-device back end reports it is unavailable.
        std::shared_ptr<AppleSpeechRecognitionPipeline> speechPipeline;
        // The metered cloud service; null: cloud runs report it is not configured.
        std::shared_ptr<CloudAPIClient> cloudClient;
    };
    struct Options {
        StorageFactory makeStorage; // default: AudioObjectStorageFactory::make
        Sleeper sleep;              // default: a cancellable timer
        // The clock the cloud polling measures its waits with (monotonic,
        // milliseconds) and the source of its jitter (uniform in 0 … 1).
        std::function<qint64()> monotonicMs;
        std::function<double()> randomUnit;
        CloudRunEnvironment::PollLimits cloudPollLimits;
    };

    static constexpr int maxPollQueries = 360;
    static constexpr qint64 maxAudioDurationMs = 18'000'000;
    static constexpr qint64 maxAudioBytes = 524'288'000;
    static inline const QString rawFileName = QStringLiteral("recognition.raw.json");

    explicit SubtitleService(Collaborators collaborators, Options options = {}, QObject *parent = nullptr);
    ~SubtitleService() override;

    // Throws KadrelError::subtitleRecognizeBusy while a run occupies the service.
    SubtitleEventStream recognize(const SubtitleRecognitionRequest &request);

    // Stops the run at once and frees the service; answers what the remote
    // cancel needs, none when no run had started.
    std::optional<PendingRecognitionCancelRun> cancelActiveRecognitionNow();
    // The remote half of a cancel. Doubao tasks have no cancel call and the
    // on-device run nothing remote: both answer the local result at once. A
    // cloud task is cancelled on the server and its answer priced; once the
    // server has taken the cancel, the task's record is cleared (a cancel that
    // never got through leaves it, so the task can still be settled later).
    QCoro::Task<std::optional<RecognitionCancelResult>> resolveCancel(PendingRecognitionCancelRun pending);
    // The saved document of a cloud task that succeeded while its run was
    // being cancelled: downloads, imports and clears the task record.
    QCoro::Task<SubtitleDocument> fetchSucceededCloudResult(QString taskId, QString apiKey, QString videoPath);

    // Quitting: waits at most `bound` for the server cancels that abandoned
    // cloud runs sent on their own. True when none is left in flight; a cancel
    // still open keeps its task record, so the next start can settle it.
    QCoro::Task<bool> awaitCloudCancels(std::chrono::milliseconds bound);
    int cloudCancelsInFlight() const { return m_cloudCancelsInFlight; }

    bool isBusy() const { return m_isRecognizeOccupied; }
    std::optional<ActiveRun> activeRun() const { return m_activeRun; }

    std::optional<RecognitionTaskRecord> pendingRecognitionTask(const QString &videoPath) const;
    void clearPendingTask(const QString &videoPath) const;
    std::optional<SubtitleDocument> loadDocument(const QString &videoPath) const;
    bool fileExists(const QString &videoPath) const;

    // The recognition audio "<data folder>/<name>-subtitle.mp3": mono 16 kHz MP3
    // at `bitrateKbps`. Returns its path; throws the exporter's errors.
    QCoro::Task<QString> extractAudio(QString videoPath, int bitrateKbps, CancellationToken token);
    static QString recognitionAudioPath(const QString &videoPath);

    // Queries the Doubao task until it is finished or silent (at most 360
    // queries), logging step 5 and refreshing the task record while it works.
    QCoro::Task<ASRQueryResult> pollASRResult(QString requestID, QString apiKey, double audioDurationSeconds,
                                              QString videoPath, std::shared_ptr<SubtitleEventChannel> channel,
                                              int totalSteps, CancellationToken token);

    // --- What the runs use ---
    VideoService *videoService() const { return m_collaborators.videoService; }
    RecognitionImporter *importer() const { return m_collaborators.importer; }
    RecognitionTaskRepository tasks() const { return m_collaborators.tasks; }
    std::shared_ptr<DoubaoASRClient> asrClient() const { return m_collaborators.asrClient; }
    StorageFactory storageFactory() const { return m_makeStorage; }
    // Takes `run` as the record unless `token` is cancelled (the run has been let go).
    void setActiveRun(ActiveRun run, const CancellationToken &token);
    // The record to update; null when there is none.
    ActiveRun *activeRunRecord() { return m_activeRun ? &*m_activeRun : nullptr; }
    // Whether the interface cancelled `taskId` (asked once: the mark is taken).
    bool takeUiCancelled(const QString &taskId) { return m_uiCancelledTaskIds.remove(taskId); }
    // A server cancel sent on a run's own begins and ends.
    void cloudCancelStarted() { ++m_cloudCancelsInFlight; }
    void cloudCancelEnded();

    // --- What every back end checks and writes alike ---
    static AudioValidation::Issue validateAudio(const QString &audioPath, double durationSeconds);
    static std::optional<QString> audioValidationMessage(AudioValidation::Issue issue);
    static qint64 fileSize(const QString &path);
    // "audios/<16 hex digits of the path's SHA-256>.mp3": the same object for every run on one video.
    static QString audioObjectKey(const QString &videoPath);
    // The final answer wrapped as a raw recognition envelope.
    static QByteArray makeDirectRawData(const ASRQueryResult &result, const QString &requestID, const QDateTime &now);
    static void emitLog(SubtitleEventChannel &channel, int step, int totalSteps, SubtitleLogStatus status,
                        const QString &message);

Q_SIGNALS:
    void busyChanged(bool busy);
    void cloudCancelsSettled();

private:
    QCoro::Task<void> runRecognize(SubtitleRecognitionRequest request, qint64 generation,
                                   std::shared_ptr<SubtitleEventChannel> channel, CancellationToken token);
    void releaseOccupancy(qint64 generation);
    void setOccupied(bool occupied);

    QCoro::Task<void> runAppleSpeech(QString videoPath, std::optional<QString> languageIdentifier,
                                     std::shared_ptr<SubtitleEventChannel> channel, CancellationToken token);
    CloudRunEnvironment cloudEnvironment();

    Collaborators m_collaborators;
    SubtitleAudioExporter m_audioExporter;
    StorageFactory m_makeStorage;
    Sleeper m_sleep;
    std::function<qint64()> m_monotonicMs;
    std::function<double()> m_randomUnit;
    CloudRunEnvironment::PollLimits m_cloudPollLimits;

    std::optional<ActiveRun> m_activeRun;
    QSet<QString> m_uiCancelledTaskIds;
    bool m_isRecognizeOccupied = false;
    std::optional<CancellationToken> m_activeRecognizeTask;
    qint64 m_recognizeGeneration = 0;
    int m_cloudCancelsInFlight = 0;
};
