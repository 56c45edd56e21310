#pragma once

#include "Models/Cloud/CloudStage.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

// The one failure of the cloud recognition service: a business code of a
// reply, a failure below the protocol, or a task that ended without success.
// Callers decide by `kind`, never by the message. A plain value, thrown as an
// exception; its message is built from the interface texts on any thread.
class CloudAPIError : public std::exception
{
public:
    enum class Kind {
        notConfigured,
        invalidAPIKey,
        apiKeyBanned,
        badRequest,
        duplicateRequest,
        forbidden,
        insufficientPoints,
        dailyLimit,
        accountRestricted,
        taskNotFound,
        taskExpired,
        taskCanceled,
        conflict,
        alreadySubmitted,
        resultExpired,
        tooLarge,
        unsupportedFormat,
        audioUnparseable,
        rateLimited,
        concurrencyLimited,
        internalError,
        upstreamUnavailable,
        maintenance,
        transport,
    };

    // The code of failures made on this side of the wire.
    static constexpr qint64 localFailureCode = 50001;

    qint64 code = 0;
    Kind kind = Kind::internalError;
    std::optional<QString> serverMessage;
    std::optional<QString> requestId;
    std::optional<qint64> retryAfterMs;
    std::optional<qint64> availablePoints;
    std::optional<qint64> requiredPoints;
    std::optional<qint64> maxSizeBytes;
    std::optional<qint64> maxDurationMs;
    std::optional<QString> transportDescription;

    CloudAPIError() = default;
    CloudAPIError(qint64 code, Kind kind, std::optional<QString> serverMessage = {},
                  std::optional<QString> requestId = {}, std::optional<qint64> retryAfterMs = {},
                  std::optional<qint64> availablePoints = {}, std::optional<qint64> requiredPoints = {},
                  std::optional<qint64> maxSizeBytes = {}, std::optional<qint64> maxDurationMs = {},
                  std::optional<QString> transportDescription = {});
    CloudAPIError(const CloudAPIError &other);
    CloudAPIError &operator=(const CloudAPIError &other);

    static CloudAPIError notConfigured();
    static CloudAPIError transport(const QString &description);
    // Kind from the business-code table; no transport description.
    static CloudAPIError make(qint64 code, std::optional<QString> message, std::optional<QString> requestId = {},
                              std::optional<qint64> retryAfterMs = {}, std::optional<qint64> availablePoints = {},
                              std::optional<qint64> requiredPoints = {}, std::optional<qint64> maxSizeBytes = {},
                              std::optional<qint64> maxDurationMs = {});
    // The error of a task that failed on the service. A task error the service
    // marks retriable is always retryable (as upstreamUnavailable, noting the stage).
    static CloudAPIError taskLevel(std::optional<qint64> code, std::optional<QString> message,
                                   std::optional<CloudStage> stage, std::optional<bool> retriable,
                                   std::optional<qint64> retryAfterMs);

    static Kind kindForCode(qint64 code);
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &text);

    bool isRetryable() const;
    bool suggestsFallbackBackend() const;
    // The localised message.
    QString errorDescription() const;
    const char *what() const noexcept override;

    bool operator==(const CloudAPIError &other) const;

private:
    mutable std::string m_whatBuffer;
};
