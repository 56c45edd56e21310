#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/StorageSettings.h"
#include "Models/SubtitleLogStatus.h"
#include "Services/ASRQueryResult.h"
#include "Services/AudioValidation.h"
#include "Services/Recognition/RecognitionTaskRepository.h"
#include "Services/Subtitle/RecognitionActiveRun.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AudioObjectStorage;
class DoubaoASRClient;
class RecognitionImporter;
class SubtitleEventChannel;
class VideoService;

// What a recognition run (DoubaoRecognitionRun, CloudRecognitionRun) is
// handed by the service that starts it: the collaborators it works with, the
// run record it reports into, and the checks and texts the service applies
// alike to every back end. The subtitle service is the one host.
class RecognitionRunHost
{
public:
    using StorageFactory = std::function<std::shared_ptr<AudioObjectStorage>(const StorageSettings &)>;

    // A host reached from a run that may outlive it (the application closes
    // while the run waits): null once the host's object is gone.
    class Link
    {
    public:
        Link() = default;
        Link(QObject *object, RecognitionRunHost *host) : m_object(object), m_host(host) {}
        RecognitionRunHost *get() const { return m_object ? m_host : nullptr; }
        explicit operator bool() const { return get() != nullptr; }
        RecognitionRunHost *operator->() const { return get(); }

    private:
        QPointer<QObject> m_object;
        RecognitionRunHost *m_host = nullptr;
    };

    static constexpr qint64 maxAudioDurationMs = 18'000'000;
    static constexpr qint64 maxAudioBytes = 524'288'000;
    static inline const QString rawFileName = QStringLiteral("recognition.raw.json");

    // --- The collaborators ---
    virtual VideoService *videoService() const = 0;
    virtual RecognitionImporter *importer() const = 0;
    virtual RecognitionTaskRepository tasks() const = 0;
    virtual std::shared_ptr<DoubaoASRClient> asrClient() const = 0;
    virtual StorageFactory storageFactory() const = 0;

    // --- The work the service does for every back end ---
    // The recognition audio of `videoPath` at `bitrateKbps`; returns its path.
    virtual QCoro::Task<QString> extractAudio(QString videoPath, int bitrateKbps, CancellationToken token) = 0;
    // Queries a Doubao task until it is finished or silent, logging step 5.
    virtual QCoro::Task<ASRQueryResult> pollASRResult(QString requestID, QString apiKey, double audioDurationSeconds,
                                                      QString videoPath, std::shared_ptr<SubtitleEventChannel> channel,
                                                      int totalSteps, CancellationToken token) = 0;

    // --- The record of the run in progress ---
    // Takes `run` as the record unless `token` is cancelled (the run has been let go).
    virtual void setActiveRun(RecognitionActiveRun run, const CancellationToken &token) = 0;
    // The record to update; null when there is none.
    virtual RecognitionActiveRun *activeRunRecord() = 0;
    // Whether the interface cancelled `taskId` (asked once: the mark is taken).
    virtual bool takeUiCancelled(const QString &taskId) = 0;
    // A server cancel sent on a run's own begins and ends.
    virtual void cloudCancelStarted() = 0;
    virtual void cloudCancelEnded() = 0;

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

protected:
    ~RecognitionRunHost() = default;
};
