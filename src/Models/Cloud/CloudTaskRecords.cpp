/*
 * Reads the service's task replies into records and reduces a polled snapshot to the one stage
 * shown to the user. The fromJson functions pass a static table of field readers to readRecord;
 * the choice of reader decides what a missing key leaves behind, either the member's default, an
 * empty optional or an unknown code. Nested records are read by their own fromJson, so a wrong
 * type deep inside a snapshot fails the whole snapshot. The tables are built once and shared by
 * later calls.
 */
#include "Models/Cloud/CloudTaskRecords.h"

#include "Models/Cloud/CloudJsonReading.h"

#include <nlohmann/json.hpp>

using namespace JsonFields;
using namespace CloudJsonReading;

CloudUploadTicket CloudUploadTicket::fromJson(const nlohmann::json &j)
{
    using R = CloudUploadTicket;
    // method keeps the member's "PUT" when the reply leaves it out. expiresAt stays the text that
    // was sent; no date is parsed here.
    static const FieldTable<R> fields{
        defaultedField("taskId", &R::taskId),
        defaultedField("uploadUrl", &R::uploadUrl),
        defaultedField("method", &R::method),
        textMapField("headers", &R::headers),
        optionalField("expiresAt", &R::expiresAt),
        optionalField("maxSize", &R::maxSize),
    };
    return readRecord(j, fields);
}

// Fills in locally what a reply would have said for a task already under recognition. frozenPoints
// and retryAfterMs stay empty, so callers must cope without them, just as with a reply that omits
// them.
CloudSubmitResult CloudSubmitResult::assumedSubmitted(const QString &taskId)
{
    CloudSubmitResult r;
    r.taskId = taskId;
    r.status = CloudTaskStatus::submitted;
    r.stage = CloudStage::recognizing;
    r.billingReason = CloudBillingReason::none;
    return r;
}

CloudSubmitResult CloudSubmitResult::fromJson(const nlohmann::json &j)
{
    using R = CloudSubmitResult;
    // codeField picks the code table from the member's type, so changing a member's enumeration
    // also changes how its number is read.
    static const FieldTable<R> fields{
        defaultedField("taskId", &R::taskId),
        codeField("status", &R::status),
        codeField("stage", &R::stage),
        codeField("billingReason", &R::billingReason),
        optionalField("frozenPoints", &R::frozenPoints),
        defaultedField("precheckMayAdjust", &R::precheckMayAdjust),
        optionalField("retryAfterMs", &R::retryAfterMs),
    };
    return readRecord(j, fields);
}

CloudCancelResult CloudCancelResult::fromJson(const nlohmann::json &j)
{
    using R = CloudCancelResult;
    static const FieldTable<R> fields{
        defaultedField("taskId", &R::taskId),
        codeField("status", &R::status),
        codeField("stage", &R::stage),
        codeField("billingReason", &R::billingReason),
        optionalField("retryAfterMs", &R::retryAfterMs),
        optionalField("frozenPoints", &R::frozenPoints),
        optionalField("chargedPoints", &R::chargedPoints),
    };
    return readRecord(j, fields);
}

CloudTaskStep CloudTaskStep::fromJson(const nlohmann::json &j)
{
    using R = CloudTaskStep;
    // The two codes use different tables: a 3 in "code" is the queued stage, while a 3 in "state"
    // is a step that is done.
    static const FieldTable<R> fields{
        codeField("code", &R::code),
        codeField("state", &R::state),
        optionalField("atMs", &R::atMs),
        optionalField("durationMs", &R::durationMs),
    };
    return readRecord(j, fields);
}

CloudTaskError CloudTaskError::fromJson(const nlohmann::json &j)
{
    using R = CloudTaskError;
    // "code" is kept as a plain number, so an error code the client does not know survives,
    // whereas an unlisted "stage" becomes unknown.
    static const FieldTable<R> fields{
        optionalField("code", &R::code),
        optionalField("message", &R::message),
        codeField("stage", &R::stage),
        optionalField("retriable", &R::retriable),
        optionalField("retryAfterMs", &R::retryAfterMs),
    };
    return readRecord(j, fields);
}

CloudProviderInfo CloudProviderInfo::fromJson(const nlohmann::json &j)
{
    using R = CloudProviderInfo;
    // With every field optional, an empty object still gives a provider that is present but has
    // nothing set, which is different from a missing one.
    static const FieldTable<R> fields{
        optionalField("id", &R::id),
        optionalField("model", &R::model),
        optionalField("apiVersion", &R::apiVersion),
        optionalField("responseSchema", &R::responseSchema),
        optionalField("variant", &R::variant),
    };
    return readRecord(j, fields);
}

CloudResult CloudResult::fromJson(const nlohmann::json &j)
{
    using R = CloudResult;
    static const FieldTable<R> fields{
        optionalField("rawUrl", &R::rawUrl),
        optionalField("rawSchema", &R::rawSchema),
        recordField("provider", &R::provider),
    };
    return readRecord(j, fields);
}

CloudTaskSnapshot CloudTaskSnapshot::fromJson(const nlohmann::json &j)
{
    using R = CloudTaskSnapshot;
    // Missing "steps" give an empty list, but one malformed step fails the snapshot. "result" and
    // "error" stay empty when absent or null, so a caller has to test them even after a terminal
    // status.
    static const FieldTable<R> fields{
        defaultedField("taskId", &R::taskId),
        codeField("status", &R::status),
        codeField("stage", &R::stage),
        codeField("currentStep", &R::currentStep),
        codeField("billingReason", &R::billingReason),
        recordsField("steps", &R::steps),
        optionalField("progress", &R::progress),
        defaultedField("progressEstimated", &R::progressEstimated),
        optionalField("elapsedMs", &R::elapsedMs),
        optionalField("estimatedRemainingMs", &R::estimatedRemainingMs),
        optionalField("retryAfterMs", &R::retryAfterMs),
        optionalField("frozenPoints", &R::frozenPoints),
        optionalField("chargedPoints", &R::chargedPoints),
        optionalField("durationMs", &R::durationMs),
        optionalField("language", &R::language),
        recordField("result", &R::result),
        recordField("error", &R::error),
        defaultedField("resultExpired", &R::resultExpired),
        optionalField("resultExpiresAt", &R::resultExpiresAt),
    };
    return readRecord(j, fields);
}

SubtitleRecognitionStage CloudTaskSnapshot::recognitionStage() const
{
    using R = SubtitleRecognitionStage;
    // The stage wins over the status whenever it is known. Both upload stages are folded into
    // submitting, so stage 2 with status 13 shows submitting, although that status means
    // submitted.
    switch (stage) {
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
    case CloudStage::unknown: break;
    }
    // Reached only for an unknown stage. Only the terminal statuses are told apart, so a finished
    // task still shows its outcome; the others, unknown included, show as recognizing. Stage 9
    // with status 51 gives failed, and stage 9 with status 10 gives recognizing.
    switch (status) {
    case CloudTaskStatus::succeeded: return R::succeeded;
    case CloudTaskStatus::failed: return R::failed;
    case CloudTaskStatus::canceled: return R::canceled;
    case CloudTaskStatus::expired: return R::expired;
    default: return R::recognizing;
    }
}

CloudUsageTask CloudUsageTask::fromJson(const nlohmann::json &j)
{
    using R = CloudUsageTask;
    // The error lies flat in the row, not in a nested CloudTaskError. The two times are kept as
    // text.
    static const FieldTable<R> fields{
        defaultedField("taskId", &R::taskId),
        codeField("status", &R::status),
        codeField("stage", &R::stage),
        codeField("billingReason", &R::billingReason),
        optionalField("fileSize", &R::fileSize),
        optionalField("durationMs", &R::durationMs),
        optionalField("segmentCount", &R::segmentCount),
        optionalField("charCount", &R::charCount),
        optionalField("chargedPoints", &R::chargedPoints),
        optionalField("createdAt", &R::createdAt),
        optionalField("finishedAt", &R::finishedAt),
        optionalField("errorCode", &R::errorCode),
        optionalField("errorRetriable", &R::errorRetriable),
        optionalField("errorMessage", &R::errorMessage),
    };
    return readRecord(j, fields);
}
