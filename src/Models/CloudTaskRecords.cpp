/*
 * Decodes the replies of a recognition task's life, from the upload ticket through submitting,
 * polling and cancelling to the usage list, and maps a polled snapshot to the interface's
 * recognition stage. No field is demanded by name: task ids fall back to an empty text, some flags
 * to false, and most other plain values stay optional. Enumerated fields go through
 * CloudJsonReading::code, nested objects through record and lists through records. The types build
 * on each other, a snapshot holding steps, a result and an error.
 */
#include "Models/CloudTaskRecords.h"

#include "Models/CloudJsonReading.h"

using namespace JsonFields;


CloudUploadTicket CloudUploadTicket::fromJson(const nlohmann::json &j)
{
    CloudUploadTicket t;
    // An absent id or address becomes an empty text, so a caller has to test for empty before it
    // uploads.
    t.taskId = optional<QString>(j, "taskId").value_or(QString());
    t.uploadUrl = optional<QString>(j, "uploadUrl").value_or(QString());
    // PUT is assumed when the reply names no method.
    t.method = optional<QString>(j, "method").value_or(QStringLiteral("PUT"));
    t.headers = CloudJsonReading::textMap(j, "headers");
    t.expiresAt = optional<QString>(j, "expiresAt");
    t.maxSize = optional<qint64>(j, "maxSize");
    return t;
}

// Makes a result without any reply, for a task taken to be submitted. It sets only the id and the
// three codes; points and the retry delay keep their member defaults.
CloudSubmitResult CloudSubmitResult::assumedSubmitted(const QString &taskId)
{
    CloudSubmitResult r;
    r.taskId = taskId;
    r.status = CloudTaskStatus::submitted;
    // This stage makes the task look under way at once, instead of waiting for the first snapshot.
    r.stage = CloudStage::recognizing;
    r.billingReason = CloudBillingReason::none;
    return r;
}

CloudSubmitResult CloudSubmitResult::fromJson(const nlohmann::json &j)
{
    CloudSubmitResult r;
    r.taskId = optional<QString>(j, "taskId").value_or(QString());
    r.status = CloudJsonReading::code<CloudTaskStatus>(j, "status");
    r.stage = CloudJsonReading::code<CloudStage>(j, "stage");
    r.billingReason = CloudJsonReading::code<CloudBillingReason>(j, "billingReason");
    // Stays optional, so "not reported" differs from 0 points frozen.
    r.frozenPoints = optional<qint64>(j, "frozenPoints");
    r.precheckMayAdjust = optional<bool>(j, "precheckMayAdjust").value_or(false);
    r.retryAfterMs = optional<qint64>(j, "retryAfterMs");
    return r;
}

// Has the same three codes as a submit result, but can also report points charged, since
// cancelling may settle the bill.
CloudCancelResult CloudCancelResult::fromJson(const nlohmann::json &j)
{
    CloudCancelResult r;
    r.taskId = optional<QString>(j, "taskId").value_or(QString());
    r.status = CloudJsonReading::code<CloudTaskStatus>(j, "status");
    r.stage = CloudJsonReading::code<CloudStage>(j, "stage");
    r.billingReason = CloudJsonReading::code<CloudBillingReason>(j, "billingReason");
    r.retryAfterMs = optional<qint64>(j, "retryAfterMs");
    r.frozenPoints = optional<qint64>(j, "frozenPoints");
    r.chargedPoints = optional<qint64>(j, "chargedPoints");
    return r;
}

CloudTaskStep CloudTaskStep::fromJson(const nlohmann::json &j)
{
    CloudTaskStep s;
    // A step is named by a CloudStage, the same codes as the snapshot's stage and currentStep, so
    // the three can be compared directly.
    s.code = CloudJsonReading::code<CloudStage>(j, "code");
    s.state = CloudJsonReading::code<CloudTaskStepState>(j, "state");
    s.atMs = optional<qint64>(j, "atMs");
    s.durationMs = optional<qint64>(j, "durationMs");
    return s;
}

CloudTaskError CloudTaskError::fromJson(const nlohmann::json &j)
{
    CloudTaskError e;
    e.code = optional<qint64>(j, "code");
    e.message = optional<QString>(j, "message");
    e.stage = CloudJsonReading::code<CloudStage>(j, "stage");
    // Three answers are possible: yes, no and not said. Unlike the flags with a fallback, the
    // choice for the last is left to the caller.
    e.retriable = optional<bool>(j, "retriable");
    e.retryAfterMs = optional<qint64>(j, "retryAfterMs");
    return e;
}

// Purely descriptive texts, each optional; an empty object still gives a provider record with
// nothing in it.
CloudProviderInfo CloudProviderInfo::fromJson(const nlohmann::json &j)
{
    CloudProviderInfo p;
    p.id = optional<QString>(j, "id");
    p.model = optional<QString>(j, "model");
    p.apiVersion = optional<QString>(j, "apiVersion");
    p.responseSchema = optional<QString>(j, "responseSchema");
    p.variant = optional<QString>(j, "variant");
    return p;
}

CloudResult CloudResult::fromJson(const nlohmann::json &j)
{
    CloudResult r;
    r.rawUrl = optional<QString>(j, "rawUrl");
    r.rawSchema = optional<QString>(j, "rawSchema");
    // Absent provider data leaves the rest of the result usable.
    r.provider = CloudJsonReading::record<CloudProviderInfo>(j, "provider");
    return r;
}

// Reads one polled state of a task. The fields are taken over independently and not checked
// against each other, so a snapshot may, for example, hold both a result and an error.
CloudTaskSnapshot CloudTaskSnapshot::fromJson(const nlohmann::json &j)
{
    CloudTaskSnapshot s;
    s.taskId = optional<QString>(j, "taskId").value_or(QString());
    s.status = CloudJsonReading::code<CloudTaskStatus>(j, "status");
    s.stage = CloudJsonReading::code<CloudStage>(j, "stage");
    // Kept apart from stage; recognitionStage() does not look at it.
    s.currentStep = CloudJsonReading::code<CloudStage>(j, "currentStep");
    s.billingReason = CloudJsonReading::code<CloudBillingReason>(j, "billingReason");
    s.steps = CloudJsonReading::records<CloudTaskStep>(j, "steps");
    s.progress = optional<double>(j, "progress");
    // Without the flag, progress counts as measured and not estimated.
    s.progressEstimated = optional<bool>(j, "progressEstimated").value_or(false);
    s.elapsedMs = optional<qint64>(j, "elapsedMs");
    s.estimatedRemainingMs = optional<qint64>(j, "estimatedRemainingMs");
    s.retryAfterMs = optional<qint64>(j, "retryAfterMs");
    s.frozenPoints = optional<qint64>(j, "frozenPoints");
    s.chargedPoints = optional<qint64>(j, "chargedPoints");
    s.durationMs = optional<qint64>(j, "durationMs");
    s.language = optional<QString>(j, "language");
    s.result = CloudJsonReading::record<CloudResult>(j, "result");
    s.error = CloudJsonReading::record<CloudTaskError>(j, "error");
    s.resultExpired = optional<bool>(j, "resultExpired").value_or(false);
    s.resultExpiresAt = optional<QString>(j, "resultExpiresAt");
    return s;
}

// Works in two steps: the detailed stage decides if it is known, and only otherwise the coarser
// status. A queued stage thus gives queued whatever the status says, while an unknown stage with
// the status failed gives failed.
SubtitleRecognitionStage CloudTaskSnapshot::recognitionStage() const
{
    using R = SubtitleRecognitionStage;
    switch (stage) {
    // The interface has one stage for everything before the queue, so these three fall together.
    case CloudStage::awaitingUpload:
    case CloudStage::uploaded:
    case CloudStage::submitting: return R::submitting;
    case CloudStage::queued: return R::queued;
    case CloudStage::prechecking: return R::prechecking;
    case CloudStage::recognizing: return R::recognizing;
    case CloudStage::finalizing: return R::finalizing;
    case CloudStage::canceling: return R::canceling;
    case CloudStage::succeeded: return R::succeeded;
    case CloudStage::failed: return R::failed;
    case CloudStage::canceled: return R::canceled;
    case CloudStage::expired: return R::expired;
    // Leaves the switch for the status below. There is no default here, which lets a compiler warn
    // when a new stage is not handled.
    case CloudStage::unknown: break;
    }
    switch (status) {
    case CloudTaskStatus::succeeded: return R::succeeded;
    case CloudTaskStatus::failed: return R::failed;
    case CloudTaskStatus::canceled: return R::canceled;
    case CloudTaskStatus::expired: return R::expired;
    // A status that is not final tells nothing finer, so the task shows as recognizing. A
    // submitted task with an unknown stage ends up here.
    default: return R::recognizing;
    }
}

// One row of the usage list. The error is spread over three flat fields here, where a snapshot
// nests it in a CloudTaskError.
CloudUsageTask CloudUsageTask::fromJson(const nlohmann::json &j)
{
    CloudUsageTask t;
    t.taskId = optional<QString>(j, "taskId").value_or(QString());
    t.status = CloudJsonReading::code<CloudTaskStatus>(j, "status");
    t.stage = CloudJsonReading::code<CloudStage>(j, "stage");
    t.billingReason = CloudJsonReading::code<CloudBillingReason>(j, "billingReason");
    t.fileSize = optional<qint64>(j, "fileSize");
    t.durationMs = optional<qint64>(j, "durationMs");
    t.segmentCount = optional<qint64>(j, "segmentCount");
    t.charCount = optional<qint64>(j, "charCount");
    t.chargedPoints = optional<qint64>(j, "chargedPoints");
    t.createdAt = optional<QString>(j, "createdAt");
    t.finishedAt = optional<QString>(j, "finishedAt");
    t.errorCode = optional<qint64>(j, "errorCode");
    t.errorRetriable = optional<bool>(j, "errorRetriable");
    t.errorMessage = optional<QString>(j, "errorMessage");
    return t;
}
