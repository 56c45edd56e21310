/*
 * Takes a video from its sound track to a saved subtitle document and reports log lines and the
 * outcome on the event channel. run() extracts and checks the audio, uploads it, submits it and
 * saves a task record before it polls and imports; resume() starts from that record and only polls
 * and imports. Both watch the service through a QPointer, since it can vanish at a suspension. If
 * that happens while the task is being polled, the record and the uploaded audio stay; with the
 * service alive, a polling failure removes both.
 */
#include "Services/Subtitle/DoubaoRecognitionRun.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/LocalizedDomain.h"
#include "Models/Video/VideoInfo.h"
#include "Services/Recognition/DoubaoASRClient.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Storage/AudioObjectStorage.h"
#include "Services/Subtitle/RecognitionErrorText.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleEventStream.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"


#include <cmath>

namespace {

namespace Log = L10nKeys::SubtitleLog;
constexpr int doubaoSteps = DoubaoRecognitionRun::totalSteps;

using RecognitionErrorText::describe;

QString shortStorageName(StorageKind kind) { return kind == StorageKind::aliyunOSS ? QStringLiteral("OSS") : QStringLiteral("TOS"); }

// None for a duration that has no millisecond count (not finite, out of range):
// the document then goes without one rather than with a wrong one.
std::optional<qint64> durationMs(double seconds)
{
    // 12.3456 seconds become 12346 ms. The bound of 9.2e18 lies just under the largest qint64,
    // about 9.22e18, because converting a double beyond that range is undefined. NaN survives the
    // rounding and is caught by isfinite.
    const double ms = std::round(seconds * 1000.0);
    if (!std::isfinite(ms) || std::abs(ms) >= 9.2e18)
        return std::nullopt;
    return qint64(ms);
}

// Records only where the object lies, without credentials. settingsForDelete() is the counterpart
// that puts these fields back, so a field added here needs its line there.
RecognitionTaskRecord::UploadLocation uploadLocation(const StorageSettings &settings)
{
    RecognitionTaskRecord::UploadLocation location;
    location.kind = settings.kind;
    if (settings.kind == StorageKind::aliyunOSS) {
        location.region = settings.oss.region;
        location.bucket = settings.oss.bucket;
    } else {
        location.region = settings.tos.region;
        location.bucket = settings.tos.bucket;
        location.endpoint = settings.tos.endpointOverride;
    }
    return location;
}

// The bucket the upload went to, with today's credentials for that service:
// the record keeps no secret, and the settings may point elsewhere by now.
StorageSettings settingsForDelete(StorageSettings current, const std::optional<RecognitionTaskRecord::UploadLocation> &location)
{
    // A record without a location leaves only the current settings to go by.
    if (!location)
        return current;
    // `current` is a by-value copy: only its location fields are overwritten, so the credentials
    // come through and the caller's settings stay as they were.
    current.kind = location->kind;
    if (location->kind == StorageKind::aliyunOSS) {
        current.oss.region = location->region;
        current.oss.bucket = location->bucket;
    } else {
        current.tos.region = location->region;
        current.tos.bucket = location->bucket;
        current.tos.endpointOverride = location->endpoint;
    }
    return current;
}

// The parameters are taken by value because nobody awaits this coroutine: they must live in its
// frame, as the caller's variables may be gone when the deletion resumes.
QCoro::Task<void> deleteDetached(std::shared_ptr<AudioObjectStorage> storage, QString objectKey)
{
    // No caller is left to receive an exception, so each one ends here; a failed deletion leaves
    // the object in the storage.
    try {
        auto deleting = storage->deleteObject(objectKey);
        co_await deleting;
    } catch (...) {
    }
}

// Deletes an uploaded object in a task of its own that nobody awaits; failures are ignored.
void startRemoteDelete(std::shared_ptr<AudioObjectStorage> storage, QString objectKey)
{
    // QCoro tasks start at once and go on after their Task object is destroyed, so dropping it
    // here does not stop the deletion.
    auto detached = deleteDetached(std::move(storage), std::move(objectKey));
}

// Starts the deletion of an uploaded object when the run leaves its scope, on every path.
class RemoteAudioGuard
{
public:
    RemoteAudioGuard(std::shared_ptr<AudioObjectStorage> storage, QString key) : m_storage(std::move(storage)), m_key(std::move(key)) {}
    // A destructor cannot co_await, so the deletion is handed to a detached task. After keep() the
    // pointer is null and nothing is started.
    ~RemoteAudioGuard()
    {
        if (m_storage)
            startRemoteDelete(std::move(m_storage), m_key);
    }
    // The object stays: a task still reading it is left for a later resumption.
    void keep() { m_storage.reset(); }
    // A copied guard would delete the same object a second time.
    RemoteAudioGuard(const RemoteAudioGuard &) = delete;
    RemoteAudioGuard &operator=(const RemoteAudioGuard &) = delete;

private:
    std::shared_ptr<AudioObjectStorage> m_storage;
    QString m_key;
};


} // namespace

DoubaoRecognitionRun::DoubaoRecognitionRun(SubtitleService *service, std::shared_ptr<SubtitleEventChannel> channel,
                                           CancellationToken token)
    : m_service(service), m_channel(std::move(channel)), m_token(std::move(token))
{
}

// Goes through the channel and a static function, never through m_service, so it still works once
// the service is gone.
void DoubaoRecognitionRun::log(int step, SubtitleLogStatus status, const QString &message)
{
    SubtitleService::emitLog(*m_channel, step, totalSteps, status, message);
}

// Packs the query result and its request id into raw data and hands that to the service's
// importer, so fresh and resumed runs store their results the same way. The raw data is stamped
// with the current UTC time.
QCoro::Task<SubtitleDocument> DoubaoRecognitionRun::importDirectResult(ASRQueryResult result, QString requestID,
                                                                      QString videoPath, double durationSeconds)
{
    // Tested before m_service is touched, so a cancelled run starts no import.
    m_token.throwIfCancelled();
    const QByteArray raw = SubtitleService::makeDirectRawData(result, requestID, QDateTime::currentDateTimeUtc());
    RecognitionParseContext context;
    context.videoPath = videoPath;
    context.videoDurationMs = durationMs(durationSeconds);
    context.rawFileName = SubtitleService::rawFileName;
    auto importing = m_service->importer()->importRawOffThread(raw, context, videoPath);
    co_return co_await std::move(importing);
}

QCoro::Task<void> DoubaoRecognitionRun::run(QString videoPath, QString apiKey, StorageSettings storage,
                                           RecognitionAudioQuality quality)
{
    SubtitleEventChannel &out = *m_channel;
    // Registered before the first suspension, without task id or object key; both are added after
    // the submission.
    m_service->setActiveRun(RecognitionActiveRun{RecognitionBackend::doubao, apiKey, videoPath}, m_token);
    // The service may be destroyed while the run waits (the application
    // closes): from then on the run uses none of its members, and a task
    // already submitted keeps its record and its uploaded audio, so that the
    // next start can pick it up instead of paying again.
    const QPointer<SubtitleService> self = m_service;
    // A separate object rather than a reference into the service, because save() and clear() below
    // can be reached after the service is gone.
    const RecognitionTaskRepository tasks = m_service->tasks();
    // The log line has to go out before finish() ends the stream.
    auto fail = [&](int step, const QString &message, std::exception_ptr error) {
        log(step, SubtitleLogStatus::error, message);
        out.finish(std::move(error));
    };
    // True means the service is gone and the stream has already been ended as a cancellation, so
    // the caller only has to co_return.
    auto serviceGone = [&](int step) {
        if (self)
            return false;
        const auto error = std::make_exception_ptr(CancellationError());
        fail(step, describe(error), error);
        return true;
    };

    log(1, SubtitleLogStatus::running, L10nRuntime::text(Log::audioExtracting));
    QString audioPath;
    try {
        // Any quality other than kbps64 is extracted at 32.
        auto extracting = m_service->extractAudio(videoPath, quality == RecognitionAudioQuality::kbps64 ? 64 : 32, m_token);
        audioPath = co_await extracting;
    } catch (...) {
        const auto error = std::current_exception();
        fail(1, L10nRuntime::text(Log::audioExtractFailed, {describe(error)}), error);
        co_return;
    }
    // A step can succeed although the service vanished during the wait. The next step calls
    // m_service, so this has to be tested after the wait and not only in the handler.
    if (serviceGone(1))
        co_return;
    VideoInfo info;
    try {
        // The duration found here is used three times: to validate the audio, as an argument of
        // the polling, and as the video duration given to the import.
        auto probing = m_service->videoService()->videoInfo(videoPath, m_token);
        info = co_await probing;
    } catch (...) {
        const auto error = std::current_exception();
        fail(1, L10nRuntime::text(Log::fetchDurationFailed, {describe(error)}), error);
        co_return;
    }
    if (serviceGone(1))
        co_return;
    // Checked before anything is uploaded, so unfit audio costs neither an upload nor a
    // recognition.
    if (const auto message = SubtitleService::audioValidationMessage(SubtitleService::validateAudio(audioPath, info.duration))) {
        fail(1, *message, std::make_exception_ptr(KadrelError::fileIOFailed(*message)));
        co_return;
    }
    log(1, SubtitleLogStatus::done, L10nRuntime::text(Log::audioExtractDone));

    log(2, SubtitleLogStatus::running, L10nRuntime::text(Log::storagePreparing));
    // Shared ownership matters here: the detached deletion started by the guard can outlive this
    // coroutine.
    const std::shared_ptr<AudioObjectStorage> store = m_service->storageFactory()(storage);
    log(2, SubtitleLogStatus::done,
            L10nRuntime::text(Log::storageReady, {LocalizedDomain::storageKindName(storage.kind)}));

    const QString shortName = shortStorageName(storage.kind);
    log(3, SubtitleLogStatus::running, L10nRuntime::text(Log::uploading, {shortName}));
    const QString objectKey = SubtitleService::audioObjectKey(videoPath);
    AudioObjectRef uploaded;
    try {
        auto uploading = store->upload(audioPath, objectKey, QStringLiteral("audio/mpeg"), m_token);
        uploaded = co_await CancellableAwait::run(std::move(uploading), m_token, store);
    } catch (...) {
        const auto error = std::current_exception();
        fail(3, L10nRuntime::text(Log::uploadFailed, {shortName, describe(error)}), error);
        co_return;
    }
    // Made only after a successful upload, so a failed one starts no deletion. From here on every
    // co_return deletes the object unless keep() was called first.
    RemoteAudioGuard remoteAudio(store, objectKey);
    // Nothing submitted yet: the upload goes with the service.
    if (serviceGone(3))
        co_return;
    log(3, SubtitleLogStatus::done, L10nRuntime::text(Log::uploadDone));

    log(4, SubtitleLogStatus::running, L10nRuntime::text(Log::submitting));
    QString requestID;
    try {
        // The fully encoded form keeps the percent escapes, so the string is a valid URL as it
        // stands.
        auto submitting = m_service->asrClient()->submit(uploaded.url.toString(QUrl::FullyEncoded), apiKey);
        requestID = co_await CancellableAwait::run(std::move(submitting), m_token, m_service->asrClient());
    } catch (...) {
        // No task record exists yet, so there is none to clear; leaving the scope lets the guard
        // delete the upload.
        const auto error = std::current_exception();
        fail(4, L10nRuntime::text(Log::submitFailed, {describe(error)}), error);
        co_return;
    }
    log(4, SubtitleLogStatus::done, L10nRuntime::text(Log::submitted, {requestID}));

    RecognitionTaskRecord record;
    record.backend = RecognitionBackend::doubao;
    record.taskId = requestID;
    record.objectKey = objectKey;
    record.videoPath = videoPath;
    record.createdAt = tasks.now();
    record.stage = 1;
    record.uploadLocation = uploadLocation(storage);
    // The task is paid for and goes on; without its record it cannot be picked
    // up again after a quit, and the user must know that now.
    if (const auto failure = tasks.save(record, videoPath))
        log(4, SubtitleLogStatus::error, L10nRuntime::text(Log::taskRecordFailed, {*failure}));
    // Comes after the save on purpose: if the service vanished during the submission, the task
    // still has its record. keep() must precede co_return, since the guard acts when the scope
    // ends.
    if (!self) {
        remoteAudio.keep();
        serviceGone(4);
        co_return;
    }
    // The service may have no active run, and a cancelled run must not write its ids there.
    if (RecognitionActiveRun *active = m_service->activeRunRecord(); active && !m_token.isCancelled()) {
        active->taskId = requestID;
        active->objectKey = objectKey;
    }

    log(5, SubtitleLogStatus::running, L10nRuntime::text(Log::waitingResult));
    ASRQueryResult answer;
    try {
        auto polling = m_service->pollASRResult(requestID, apiKey, info.duration, videoPath, m_channel, doubaoSteps, m_token);
        answer = co_await polling;
    } catch (...) {
        const auto error = std::current_exception();
        // Tested before the clear below, so that a polling broken off by the service's end does
        // not erase the record. With the service alive any error, cancellation included, drops the
        // record and lets the guard delete the audio.
        if (!self) {
            remoteAudio.keep();
            serviceGone(5);
            co_return;
        }
        tasks.clear(videoPath);
        fail(5, L10nRuntime::text(Log::fetchResultFailed, {describe(error)}), error);
        co_return;
    }
    // An answer can arrive after the service has gone. The importer belongs to the service, so the
    // answer is dropped and the kept record lets the next start fetch it again.
    if (!self) {
        remoteAudio.keep();
        serviceGone(5);
        co_return;
    }
    log(5, SubtitleLogStatus::done, L10nRuntime::text(Log::resultDone));
    log(6, SubtitleLogStatus::running, L10nRuntime::text(Log::saving));

    SubtitleDocument document;
    try {
        auto importing = importDirectResult(answer, requestID, videoPath, info.duration);
        document = co_await importing;
    } catch (...) {
        const auto error = std::current_exception();
        // The result has been fetched, so the record goes however the import failed.
        tasks.clear(videoPath);
        // A result that cannot be parsed does not end the stream with an error: it yields an issue
        // that names the raw file, then finishes normally. Other failures go through fail().
        if (RecognitionErrorText::holds<RecognitionParseError>(error)) {
            const QString message = describe(error);
            log(6, SubtitleLogStatus::error, message);
            out.yield(SubtitleEvent{RecognitionResultIssue{message, SubtitleService::rawFileName}});
            out.finish();
        } else {
            fail(6, L10nRuntime::text(Log::saveFailed, {describe(error)}), error);
        }
        co_return;
    }
    log(6, SubtitleLogStatus::done, L10nRuntime::text(Log::saved));
    if (document.recognition && document.recognition->silent)
        log(6, SubtitleLogStatus::done, L10nRuntime::text(Log::cloudSilent));
    // Cleared before the document is yielded, so a consumer that reacts to it finds no pending
    // task for this video. The audio goes when the guard leaves the scope.
    tasks.clear(videoPath);
    out.yield(SubtitleEvent{document});
    out.finish();
}

QCoro::Task<void> DoubaoRecognitionRun::resume(QString videoPath, QString apiKey, StorageSettings storage)
{
    SubtitleEventChannel &out = *m_channel;
    m_service->setActiveRun(RecognitionActiveRun{RecognitionBackend::doubao, apiKey, videoPath}, m_token);
    const std::optional<RecognitionTaskRecord> record = m_service->tasks().record(videoPath);
    // A record that belongs to another backend is refused but left in place.
    if (!record || record->backend != RecognitionBackend::doubao) {
        const KadrelError error = KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Recognition::resumeMissing));
        log(5, SubtitleLogStatus::error, error.message());
        out.finish(std::make_exception_ptr(error));
        co_return;
    }
    const QString taskId = record->taskId;
    if (RecognitionActiveRun *active = m_service->activeRunRecord(); active && !m_token.isCancelled()) {
        active->taskId = taskId;
        active->objectKey = record->objectKey;
    }
    // As for a fresh run: once the service is gone the run uses none of its
    // members, and the record and the audio stay for the next start.
    const QPointer<SubtitleService> self = m_service;
    const RecognitionTaskRepository tasks = m_service->tasks();
    // Copied out for the same reason as `tasks`: deleteRemoteAudio() calls it after suspensions
    // and must not go through m_service.
    const SubtitleService::StorageFactory makeStorage = m_service->storageFactory();
    // The audio lies where the interrupted run put it, not where the settings point now.
    auto deleteRemoteAudio = [&] {
        // There is no RemoteAudioGuard in a resumed run, so success and failure each call this
        // explicitly. A record without an object key deletes nothing.
        if (record->objectKey)
            startRemoteDelete(makeStorage(settingsForDelete(storage, record->uploadLocation)), *record->objectKey);
    };
    auto fail = [&](std::exception_ptr error) {
        // With the service gone, the error is reported but record and audio are left alone. Past
        // this branch the failure is final and both are removed.
        if (!self) {
            log(5, SubtitleLogStatus::error, describe(error));
            out.finish(std::move(error));
            return;
        }
        // `record` is a local copy, so clearing the stored one does not lose the object key the
        // deletion needs.
        tasks.clear(videoPath);
        deleteRemoteAudio();
        const QString description = describe(error);
        if (RecognitionErrorText::holds<RecognitionParseError>(error)) {
            log(6, SubtitleLogStatus::error, description);
            out.yield(SubtitleEvent{RecognitionResultIssue{description, SubtitleService::rawFileName}});
            out.finish();
            return;
        }
        qCWarning(AppLog::asr, "直连续查失败：%s", qPrintable(description));
        log(6, SubtitleLogStatus::error, L10nRuntime::text(Log::cloudFailed, {description}));
        out.finish(std::move(error));
    };

    // Steps 1 to 4 belong to the interrupted run; only the submission line is repeated, and the
    // live steps begin at 5.
    log(4, SubtitleLogStatus::done, L10nRuntime::text(Log::submitted, {taskId}));
    log(5, SubtitleLogStatus::running, L10nRuntime::text(Log::waitingResult));
    SubtitleDocument document;
    try {
        // run() puts no duration into the record, so the video is probed again.
        auto probing = m_service->videoService()->videoInfo(videoPath, m_token);
        const VideoInfo info = co_await probing;
        // The polling below is called through m_service. Throwing takes the common way out, where
        // fail() finds the service gone and keeps the record.
        if (!self)
            throw CancellationError();
        auto polling = m_service->pollASRResult(taskId, apiKey, info.duration, videoPath, m_channel, doubaoSteps, m_token);
        const ASRQueryResult answer = co_await polling;
        log(5, SubtitleLogStatus::done, L10nRuntime::text(Log::resultDone));
        log(6, SubtitleLogStatus::running, L10nRuntime::text(Log::saving));
        auto importing = importDirectResult(answer, taskId, videoPath, info.duration);
        document = co_await importing;
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    deleteRemoteAudio();
    tasks.clear(videoPath);
    if (document.recognition && document.recognition->silent)
        log(6, SubtitleLogStatus::done, L10nRuntime::text(Log::cloudSilent));
    log(6, SubtitleLogStatus::done, L10nRuntime::text(Log::saved));
    out.yield(SubtitleEvent{document});
    out.finish();
}
