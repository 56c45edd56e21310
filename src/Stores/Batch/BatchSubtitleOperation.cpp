#include "Stores/Batch/BatchSubtitleOperation.h"

#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationError.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10nKeys/Batch.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/RecognitionResultIssue.h"
#include "Models/Subtitle/SubtitleRecognitionRequest.h"
#include "Services/Subtitle/SubtitleEventStream.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"
#include "Stores/Cloud/CloudAccountGateState.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleRecognitionGate.h"
#include "Stores/Subtitle/SubtitleStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The parser's rejection of a result as a file's error: its text is the issue's message.
class ResultIssueError : public std::runtime_error
{
public:
    explicit ResultIssueError(const RecognitionResultIssue &issue) : std::runtime_error(issue.message.toStdString()) {}
};

// A probed length in whole milliseconds (halves away from zero); none when
// the probe failed or gave no positive length.
std::optional<qint64> lengthMs(const std::optional<double> &seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    const qint64 ms = qint64(std::llround(*seconds * 1000.0));
    return ms > 0 ? std::optional<qint64>(ms) : std::nullopt;
}

} // namespace

BatchSubtitleOperation::BatchSubtitleOperation(SubtitleService *subtitleService, ConfigStore *configStore,
                                               CloudAccountStore *cloudAccountStore,
                                               std::shared_ptr<VideoService> videoService, SubtitleStore *subtitleStore)
    : m_subtitleService(subtitleService)
    , m_configStore(configStore)
    , m_cloudAccountStore(cloudAccountStore)
    , m_videoService(std::move(videoService))
    , m_subtitleStore(subtitleStore)
{
}

RecognitionBackend BatchSubtitleOperation::configuredBackend() const
{
    return m_configStore ? m_configStore->recognition().backend : RecognitionBackend::doubao;
}

RecognitionBackend BatchSubtitleOperation::runBackendOrConfigured() const
{
    return m_runBackend.value_or(configuredBackend());
}

QString BatchSubtitleOperation::subtitle() const
{
    const L10nKey *name = &L10nKeys::Recognition::backendDoubao;
    switch (runBackendOrConfigured()) {
    case RecognitionBackend::cloud: name = &L10nKeys::Recognition::backendCloud; break;
    case RecognitionBackend::doubao: name = &L10nKeys::Recognition::backendDoubao; break;
    case RecognitionBackend::appleSpeech: name = &L10nKeys::Recognition::backendAppleSpeech; break;
    }
    return L10nRuntime::text(L10nKeys::Batch::operationSubtitleSubtitle, {L10nRuntime::text(*name)});
}

QCoro::Task<std::optional<QString>> BatchSubtitleOperation::readinessError()
{
    if (m_subtitleStore && m_subtitleStore->isRecognizing())
        co_return L10nRuntime::text(L10nKeys::Reason::subtitleBusy);
    if (!m_configStore)
        co_return std::nullopt;
    // The account store too: a blocked account, maintenance or a build
    // without the cloud refuses the batch before anything is extracted.
    const CloudAccountGateState account(m_cloudAccountStore);
    const QList<SubtitleReadinessIssue> issues = SubtitleRecognitionGate::backendIssues(
        *m_configStore, account.ifPresent(), SubtitleRecognitionGate::currentSpeechPermission());
    if (issues.isEmpty())
        co_return std::nullopt;
    co_return issues.first().message;
}

QCoro::Task<std::optional<BatchStartConfirmation>> BatchSubtitleOperation::startConfirmation(QList<BatchFileItem> files)
{
    // A new start: the videos may have changed since the last one was probed.
    m_probedSeconds.clear();
    if (configuredBackend() != RecognitionBackend::cloud || !m_configStore)
        co_return std::nullopt;
    const bool consent = m_configStore->cloud().hasAcceptedPrivacy;
    QList<BatchFileItem> remaining;
    for (const BatchFileItem &file : files) {
        if (!m_subtitleService->fileExists(file.filePath))
            remaining.append(file);
    }
    if (consent && remaining.isEmpty())
        co_return std::nullopt;
    if (m_cloudAccountStore && !m_cloudAccountStore->pricing()) {
        // The rate and the length limit come from the price list: without it
        // the estimate would bill videos the run then skips.
        auto fetching = m_cloudAccountStore->refreshIfNeeded(m_configStore->cloud().apiKey);
        co_await fetching;
    }
    // The videos are probed one after another: the prober runs one ffprobe at a time anyway.
    QList<std::optional<double>> durations;
    for (const BatchFileItem &file : remaining) {
        auto probing = probedSeconds(file.filePath);
        durations.append(co_await std::move(probing));
    }
    const Estimate made = estimate(durations, m_cloudAccountStore ? m_cloudAccountStore->pricing() : std::nullopt,
                                   m_cloudAccountStore ? m_cloudAccountStore->account() : std::nullopt);
    BatchStartConfirmation confirmation;
    confirmation.title = L10nRuntime::text(consent ? L10nKeys::Batch::cloudEstimateTitle : L10nKeys::Batch::cloudPrivacyTitle);
    confirmation.subtitle = L10nRuntime::text(L10nKeys::Batch::cloudConfirmSubtitle);
    confirmation.confirmTitle =
        L10nRuntime::text(consent ? L10nKeys::Cloud::preflightStart : L10nKeys::Batch::cloudPrivacyConfirm);
    confirmation.requiresPrivacyConsent = !consent;
    confirmation.estimate = made.estimate;
    confirmation.skippedCount = int(files.size() - remaining.size());
    confirmation.overLimitCount = made.overLimit;
    co_return confirmation;
}

BatchSubtitleOperation::Estimate BatchSubtitleOperation::estimate(const QList<std::optional<double>> &durationsSeconds,
                                                                  const std::optional<CloudPricing> &pricing,
                                                                  const std::optional<CloudAccount> &account)
{
    Estimate result;
    if (durationsSeconds.isEmpty())
        return result;
    const qint64 limit = CloudPricing::maxDurationMs(pricing);
    BatchStartEstimate e;
    for (const std::optional<double> &seconds : durationsSeconds) {
        const std::optional<qint64> length = lengthMs(seconds);
        if (!length) {
            // Still recognised (and billed) by the run, at a cost nobody can tell yet.
            ++e.fileCount;
            ++e.unknownLengthCount;
            continue;
        }
        if (*length > limit) {
            // Skipped by the run: neither sent nor billed.
            ++result.overLimit;
            continue;
        }
        ++e.fileCount;
        e.durationMs += *length;
        e.billedMinutes += std::max<qint64>(1, (*length + 59'999) / 60'000);
    }
    if (pricing && pricing->billing.pointsPerMinute >= 1)
        e.pointsPerMinute = pricing->billing.pointsPerMinute;
    if (e.pointsPerMinute)
        e.points = e.billedMinutes * *e.pointsPerMinute;
    if (account)
        e.availablePoints = account->availablePoints;
    result.estimate = e;
    return result;
}

QCoro::Task<void> BatchSubtitleOperation::acknowledgeStartConfirmation()
{
    if (!m_configStore || configuredBackend() != RecognitionBackend::cloud)
        co_return;
    CloudConfig cloud = m_configStore->cloud();
    if (cloud.hasAcceptedPrivacy)
        co_return;
    cloud.hasAcceptedPrivacy = true;
    m_configStore->setCloud(cloud);
    // The consent is kept at once, not after the usual delay.
    m_configStore->flushPendingSave();
}

void BatchSubtitleOperation::beginBatch()
{
    m_runBackend = configuredBackend();
    m_currentBackend.reset();
    resetFileState();
}

void BatchSubtitleOperation::resetFileState()
{
    m_currentStepText.reset();
    m_currentCloudTier = SubtitleCancelBillingTier::free;
    m_currentCloudFrozenPoints = 0;
}

std::optional<BatchCancelContext> BatchSubtitleOperation::cancelContext() const
{
    const RecognitionBackend backend = m_runBackend.value_or(m_currentBackend.value_or(configuredBackend()));
    if (backend == RecognitionBackend::appleSpeech)
        return std::nullopt;
    BatchCancelContext context;
    context.backend = backend;
    context.tier = m_currentCloudTier;
    if (m_currentCloudFrozenPoints > 0)
        context.frozenPoints = m_currentCloudFrozenPoints;
    return context;
}

std::optional<QString> BatchSubtitleOperation::indicatorProgressText(double) const { return m_currentStepText; }

std::optional<qint64> BatchSubtitleOperation::lengthLimitMs(RecognitionBackend backend) const
{
    switch (backend) {
    case RecognitionBackend::cloud:
        return CloudPricing::maxDurationMs(m_cloudAccountStore ? m_cloudAccountStore->pricing() : std::nullopt);
    case RecognitionBackend::doubao: return SubtitleService::maxAudioDurationMs;
    case RecognitionBackend::appleSpeech: break;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<double>> BatchSubtitleOperation::probedSeconds(QString filePath)
{
    if (const auto known = m_probedSeconds.constFind(filePath); known != m_probedSeconds.constEnd())
        co_return *known;
    std::optional<double> seconds;
    if (std::shared_ptr<VideoService> prober = m_videoService) {
        try {
            auto probing = prober->videoInfo(filePath);
            const VideoInfo info = co_await std::move(probing);
            seconds = info.duration;
        } catch (...) {
        }
    }
    m_probedSeconds.insert(filePath, seconds);
    co_return seconds;
}

QCoro::Task<std::optional<QString>> BatchSubtitleOperation::skipReason(BatchFileItem item)
{
    if (m_subtitleService->fileExists(item.filePath))
        co_return L10nRuntime::text(L10nKeys::Reason::subtitleAlreadyExists);
    // A video longer than the back end accepts would have its audio extracted
    // (and, against a price list's limit below five hours, even uploaded) only
    // to fail: it is left out at once. A video whose length cannot be read goes
    // ahead; its run reports why.
    const RecognitionBackend backend = runBackendOrConfigured();
    const std::optional<qint64> limit = lengthLimitMs(backend);
    if (!limit)
        co_return std::nullopt;
    auto probing = probedSeconds(item.filePath);
    const std::optional<double> seconds = co_await std::move(probing);
    const std::optional<qint64> length = lengthMs(seconds);
    if (!length || *length <= *limit)
        co_return std::nullopt;
    if (backend == RecognitionBackend::cloud)
        co_return L10nRuntime::text(L10nKeys::CloudError::durationTooLong,
                                    {TimeUtils::formatDurationColon(*seconds),
                                     TimeUtils::formatDurationColon(double(*limit) / 1000.0)});
    co_return L10nRuntime::text(L10nKeys::Recognition::audioInvalidDuration);
}

QCoro::Task<void> BatchSubtitleOperation::execute(BatchFileItem item, Progress progress, CancellationToken token)
{
    resetFileState();
    const RecognitionBackend backend = runBackendOrConfigured();
    m_currentBackend = backend;
    const auto makeRequest = [&]() -> SubtitleRecognitionRequest {
        const RecognitionSettings settings = m_configStore ? m_configStore->recognition() : RecognitionSettings();
        switch (backend) {
        case RecognitionBackend::cloud:
            return {SubtitleRecognitionRequest::Cloud{
                item.filePath, m_configStore ? m_configStore->cloud().normalizedAPIKey() : QString(),
                settings.cloudAudioQuality}};
        case RecognitionBackend::doubao:
            return {SubtitleRecognitionRequest::Doubao{
                item.filePath, m_configStore ? m_configStore->apiConfig().apiKey : QString(),
                m_configStore ? m_configStore->storage() : StorageSettings(), settings.doubaoAudioQuality}};
        case RecognitionBackend::appleSpeech: break;
        }
        return {SubtitleRecognitionRequest::AppleSpeech{item.filePath, settings.languageIdentifier}};
    };
    const SubtitleRecognitionRequest request = makeRequest();
    // A file no video can be read from fails here with the prober's reason,
    // as a proxy's generation does, rather than with the exit status of the
    // audio extraction that would come first.
    if (std::shared_ptr<VideoService> prober = m_videoService) {
        auto probing = prober->videoInfo(item.filePath, token);
        const VideoInfo info = co_await std::move(probing);
        m_probedSeconds.insert(item.filePath, info.duration);
    }
    std::exception_ptr failure;
    double last = 0;
    auto report = [&](double value) {
        const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
        if (clamped > last) {
            last = clamped;
            if (progress)
                progress(clamped);
        }
    };
    SubtitleService *service = m_subtitleService;
    // The recognition audio as it was before this file's run: a run that is
    // cancelled takes the audio it wrote with it (it gave no subtitles to
    // keep it for), and leaves one written by an earlier run as it was.
    const QString audioPath = SubtitleService::recognitionAudioPath(item.filePath);
    const QFileInfo audioBefore(audioPath);
    const std::optional<QDateTime> writtenBefore =
        audioBefore.exists() ? std::optional<QDateTime>(audioBefore.lastModified()) : std::nullopt;
    const auto removeAudioWrittenByThisRun = [&] {
        const QFileInfo now(audioPath);
        if (now.exists() && (!writtenBefore || now.lastModified() != *writtenBefore))
            QFile::remove(audioPath);
    };
    try {
        // Throws while another recognition occupies the service.
        auto stream = std::make_shared<SubtitleEventStream>(service->recognize(request));
        while (true) {
            // Cancelling stops the wait at once; the stream stays with the
            // abandoned read until the service's run, stopped below, ends it.
            auto reading = CancellableAwait::run(stream->next(), token, stream);
            std::optional<SubtitleEvent> event;
            try {
                event = co_await std::move(reading);
            } catch (const CancellationError &) {
                if (std::optional<PendingRecognitionCancelRun> pending = service->cancelActiveRecognitionNow()) {
                    auto resolving = service->resolveCancel(*pending);
                    Q_UNUSED(resolving);
                }
                // The run is stopped: its audio extraction, if still under way,
                // commits nothing any more.
                removeAudioWrittenByThisRun();
                throw;
            }
            if (!event)
                break;
            if (const SubtitleLogEntry *entry = event->log()) {
                m_currentStepText = QStringLiteral("%1/%2").arg(entry->step).arg(entry->totalSteps);
                report(entry->progress.value_or(double(entry->step - 1) / double(std::max(entry->totalSteps, 1))));
            } else if (const SubtitleCloudState *state = event->cloudState()) {
                // What a cancel now costs, for the question and the outcome;
                // the task's own progress moves the file's between log lines.
                m_currentCloudTier = state->cancelBillingTier();
                if (state->frozenPoints)
                    m_currentCloudFrozenPoints = *state->frozenPoints;
                if (state->progress)
                    report(*state->progress);
            } else if (const SubtitleDocument *document = event->completed()) {
                if (m_subtitleStore)
                    m_subtitleStore->applyExternalResultIfCurrentVideo(item.filePath, *document);
                report(1);
            } else if (const RecognitionResultIssue *issue = event->resultIssue()) {
                throw ResultIssueError(*issue);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    resetFileState();
    m_currentBackend.reset();
    if (failure)
        std::rethrow_exception(failure);
    if (token.isCancelled())
        throw CancellationError();
}
