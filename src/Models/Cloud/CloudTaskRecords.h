#pragma once

#include "Models/Cloud/CloudBillingReason.h"
#include "Models/Cloud/CloudStage.h"
#include "Models/Cloud/CloudTaskStatus.h"
#include "Models/Cloud/CloudTaskStepState.h"
#include "Models/SubtitleRecognitionStage.h"

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The records in which the cloud service describes one recognition task, read
// from the "data" of its replies. Read leniently: a missing key or null gives
// the default, a value of the wrong JSON type fails the whole record
// (JsonFields::ReadError), an unlisted code gives the unknown case.

// Where and how to upload the audio of a new task.
struct CloudUploadTicket {
    QString taskId;
    QString uploadUrl;
    QString method = QStringLiteral("PUT");
    QMap<QString, QString> headers;
    std::optional<QString> expiresAt;
    std::optional<qint64> maxSize;

    static CloudUploadTicket fromJson(const nlohmann::json &j);
    bool operator==(const CloudUploadTicket &) const = default;
};

// The answer to submitting a task.
struct CloudSubmitResult {
    QString taskId;
    CloudTaskStatus status = CloudTaskStatus::unknown;
    CloudStage stage = CloudStage::unknown;
    CloudBillingReason billingReason = CloudBillingReason::unknown;
    std::optional<qint64> frozenPoints;
    bool precheckMayAdjust = false;
    std::optional<qint64> retryAfterMs;

    // What a run goes on with when the task is known to be submitted without an answer.
    static CloudSubmitResult assumedSubmitted(const QString &taskId);
    static CloudSubmitResult fromJson(const nlohmann::json &j);
    bool operator==(const CloudSubmitResult &) const = default;
};

// The data of the answer to cancelling a task.
struct CloudCancelResult {
    QString taskId;
    CloudTaskStatus status = CloudTaskStatus::unknown;
    CloudStage stage = CloudStage::unknown;
    CloudBillingReason billingReason = CloudBillingReason::unknown;
    std::optional<qint64> retryAfterMs;
    std::optional<qint64> frozenPoints;
    std::optional<qint64> chargedPoints;

    static CloudCancelResult fromJson(const nlohmann::json &j);
    bool operator==(const CloudCancelResult &) const = default;
};

// One whole answer to a cancel request (made by the client, never read).
struct CloudCancelResponse {
    int httpStatus = 0;
    qint64 code = 0;
    std::optional<CloudCancelResult> result;
    bool operator==(const CloudCancelResponse &) const = default;
};

struct CloudTaskStep {
    CloudStage code = CloudStage::unknown;
    CloudTaskStepState state = CloudTaskStepState::unknown;
    std::optional<qint64> atMs;
    std::optional<qint64> durationMs;

    // The stage code: two steps of one stage share it.
    qint64 id() const { return cloudStageCode(code); }
    static CloudTaskStep fromJson(const nlohmann::json &j);
    bool operator==(const CloudTaskStep &) const = default;
};

struct CloudTaskError {
    std::optional<qint64> code;
    std::optional<QString> message;
    CloudStage stage = CloudStage::unknown;
    std::optional<bool> retriable;
    std::optional<qint64> retryAfterMs;

    static CloudTaskError fromJson(const nlohmann::json &j);
    bool operator==(const CloudTaskError &) const = default;
};

struct CloudProviderInfo {
    std::optional<QString> id;
    std::optional<QString> model;
    std::optional<QString> apiVersion;
    std::optional<QString> responseSchema;
    std::optional<QString> variant;

    static CloudProviderInfo fromJson(const nlohmann::json &j);
    bool operator==(const CloudProviderInfo &) const = default;
};

// Where a finished result lies.
struct CloudResult {
    std::optional<QString> rawUrl;
    std::optional<QString> rawSchema;
    std::optional<CloudProviderInfo> provider;

    static CloudResult fromJson(const nlohmann::json &j);
    bool operator==(const CloudResult &) const = default;
};

// The polled state of a task.
struct CloudTaskSnapshot {
    QString taskId;
    CloudTaskStatus status = CloudTaskStatus::unknown;
    CloudStage stage = CloudStage::unknown;
    CloudStage currentStep = CloudStage::unknown;
    CloudBillingReason billingReason = CloudBillingReason::unknown;
    QList<CloudTaskStep> steps;
    std::optional<double> progress;
    bool progressEstimated = false;
    std::optional<qint64> elapsedMs;
    std::optional<qint64> estimatedRemainingMs;
    std::optional<qint64> retryAfterMs;
    std::optional<qint64> frozenPoints;
    std::optional<qint64> chargedPoints;
    std::optional<qint64> durationMs;
    std::optional<QString> language;
    std::optional<CloudResult> result;
    std::optional<CloudTaskError> error;
    bool resultExpired = false;
    std::optional<QString> resultExpiresAt;

    // The stage shown to the user (by the stage, or by the status when the stage is unknown).
    SubtitleRecognitionStage recognitionStage() const;
    static CloudTaskSnapshot fromJson(const nlohmann::json &j);
    bool operator==(const CloudTaskSnapshot &) const = default;
};

// One row of the recent usage list; its identity is the task id.
struct CloudUsageTask {
    QString taskId;
    CloudTaskStatus status = CloudTaskStatus::unknown;
    CloudStage stage = CloudStage::unknown;
    CloudBillingReason billingReason = CloudBillingReason::unknown;
    std::optional<qint64> fileSize;
    std::optional<qint64> durationMs;
    std::optional<qint64> segmentCount;
    std::optional<qint64> charCount;
    std::optional<qint64> chargedPoints;
    std::optional<QString> createdAt;
    std::optional<QString> finishedAt;
    std::optional<qint64> errorCode;
    std::optional<bool> errorRetriable;
    std::optional<QString> errorMessage;

    const QString &id() const { return taskId; }
    static CloudUsageTask fromJson(const nlohmann::json &j);
    bool operator==(const CloudUsageTask &) const = default;
};
