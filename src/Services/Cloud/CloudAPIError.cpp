/*
 * Turns numeric business codes into error kinds, and kinds into retry decisions, stable text names
 * and localised messages. The factories build the value: make() looks the kind up from the code,
 * and taskLevel() starts from make() and may then change the kind. The predicates and
 * errorDescription() read the finished fields, so the kind has to be settled before they are
 * asked. what() passes the localised text through a buffer held in the object itself, which
 * copying, assignment and comparison leave out.
 */
#include "Services/Cloud/CloudAPIError.h"

#include "Foundation/FormatUtils.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nRuntime.h"

#include <array>
#include <utility>

namespace {

using Kind = CloudAPIError::Kind;

// Several codes may share a kind: 41301 and 42201 both give tooLarge, and errorDescription() tells
// them apart again by the code. notConfigured, taskExpired, taskCanceled, internalError and
// transport have no entry, so a lookup reaches none of them except internalError, through the
// fallback in kindForCode().
constexpr std::array codeTable = {
    std::pair{qint64(40101), Kind::invalidAPIKey},      std::pair{qint64(40102), Kind::apiKeyBanned},
    std::pair{qint64(40001), Kind::badRequest},         std::pair{qint64(40003), Kind::duplicateRequest},
    std::pair{qint64(40301), Kind::forbidden},          std::pair{qint64(40201), Kind::insufficientPoints},
    std::pair{qint64(40202), Kind::dailyLimit},         std::pair{qint64(40302), Kind::accountRestricted},
    std::pair{qint64(40401), Kind::taskNotFound},       std::pair{qint64(40901), Kind::conflict},
    std::pair{qint64(40902), Kind::alreadySubmitted},   std::pair{qint64(41001), Kind::resultExpired},
    std::pair{qint64(41301), Kind::tooLarge},           std::pair{qint64(42201), Kind::tooLarge},
    std::pair{qint64(42202), Kind::unsupportedFormat},  std::pair{qint64(42205), Kind::audioUnparseable},
    std::pair{qint64(42901), Kind::rateLimited},        std::pair{qint64(42902), Kind::concurrencyLimited},
    std::pair{qint64(50201), Kind::upstreamUnavailable}, std::pair{qint64(50301), Kind::maintenance},
};

// Indexed by the numeric value of Kind, so the order must match the enum exactly. A kind inserted
// in the enum needs its name at the same position here, otherwise every later kind is written and
// read under a wrong name.
constexpr std::array<const char *, 24> rawValues = {
    "notConfigured",      "invalidAPIKey",   "apiKeyBanned",     "badRequest",         "duplicateRequest",
    "forbidden",          "insufficientPoints", "dailyLimit",    "accountRestricted",  "taskNotFound",
    "taskExpired",        "taskCanceled",    "conflict",         "alreadySubmitted",   "resultExpired",
    "tooLarge",           "unsupportedFormat", "audioUnparseable", "rateLimited",      "concurrencyLimited",
    "internalError",      "upstreamUnavailable", "maintenance",  "transport",
};

} // namespace

CloudAPIError::CloudAPIError(qint64 code, Kind kind, std::optional<QString> serverMessage,
                             std::optional<QString> requestId, std::optional<qint64> retryAfterMs,
                             std::optional<qint64> availablePoints, std::optional<qint64> requiredPoints,
                             std::optional<qint64> maxSizeBytes, std::optional<qint64> maxDurationMs,
                             std::optional<QString> transportDescription)
    : code(code), kind(kind), serverMessage(std::move(serverMessage)), requestId(std::move(requestId)),
      retryAfterMs(retryAfterMs), availablePoints(availablePoints), requiredPoints(requiredPoints),
      maxSizeBytes(maxSizeBytes), maxDurationMs(maxDurationMs), transportDescription(std::move(transportDescription))
{
}

// Copies everything but the what() buffer; the copy builds its own text when asked. A new field
// has to be added here, in the assignment and in operator==, since none of them is generated.
CloudAPIError::CloudAPIError(const CloudAPIError &other)
    : std::exception(other), code(other.code), kind(other.kind), serverMessage(other.serverMessage),
      requestId(other.requestId), retryAfterMs(other.retryAfterMs), availablePoints(other.availablePoints),
      requiredPoints(other.requiredPoints), maxSizeBytes(other.maxSizeBytes), maxDurationMs(other.maxDurationMs),
      transportDescription(other.transportDescription)
{
}

CloudAPIError &CloudAPIError::operator=(const CloudAPIError &other)
{
    code = other.code;
    kind = other.kind;
    serverMessage = other.serverMessage;
    requestId = other.requestId;
    retryAfterMs = other.retryAfterMs;
    availablePoints = other.availablePoints;
    requiredPoints = other.requiredPoints;
    maxSizeBytes = other.maxSizeBytes;
    maxDurationMs = other.maxDurationMs;
    transportDescription = other.transportDescription;
    // The cached text belonged to the old values. A pointer obtained from what() before the
    // assignment must not be used afterwards.
    m_whatBuffer.clear();
    return *this;
}

CloudAPIError CloudAPIError::notConfigured()
{
    return CloudAPIError(0, Kind::notConfigured);
}

// The kind is set directly because localFailureCode is not in the table and would come back as
// internalError.
CloudAPIError CloudAPIError::transport(const QString &description)
{
    return CloudAPIError(localFailureCode, Kind::transport, {}, {}, {}, {}, {}, {}, {}, description);
}

// A linear search; a code the table does not know becomes internalError, which isRetryable()
// accepts. An unknown new code such as 49999 is therefore treated as worth another try.
CloudAPIError::Kind CloudAPIError::kindForCode(qint64 code)
{
    for (const auto &[c, k] : codeTable)
        if (c == code)
            return k;
    return Kind::internalError;
}

CloudAPIError CloudAPIError::make(qint64 code, std::optional<QString> message, std::optional<QString> requestId,
                                  std::optional<qint64> retryAfterMs, std::optional<qint64> availablePoints,
                                  std::optional<qint64> requiredPoints, std::optional<qint64> maxSizeBytes,
                                  std::optional<qint64> maxDurationMs)
{
    return CloudAPIError(code, kindForCode(code), std::move(message), std::move(requestId), retryAfterMs,
                         availablePoints, requiredPoints, maxSizeBytes, maxDurationMs);
}

// A missing code becomes localFailureCode, which the table maps to internalError. The retriable
// flag can only widen the result: when it is false or missing, the kind chosen from the code
// stands.
CloudAPIError CloudAPIError::taskLevel(std::optional<qint64> code, std::optional<QString> message,
                                       std::optional<CloudStage> stage, std::optional<bool> retriable,
                                       std::optional<qint64> retryAfterMs)
{
    CloudAPIError error = make(code.value_or(localFailureCode), std::move(message), {}, retryAfterMs);
    // Only a kind that is not already retryable is replaced, so a specific one survives. Code
    // 42901 stays rateLimited, while 42202 marked retriable turns from unsupportedFormat into
    // upstreamUnavailable; the code field keeps 42202 either way. The new kind also makes
    // suggestsFallbackBackend() true.
    if (retriable.value_or(false) && !error.isRetryable()) {
        error.kind = Kind::upstreamUnavailable;
        // The stage is kept for diagnosis only: errorDescription() reads transportDescription for
        // the transport kind alone, so this note does not reach the message.
        if (stage)
            error.transportDescription = QStringLiteral("stage=") + QString::number(cloudStageCode(*stage));
    }
    return error;
}

// The index is not checked, so the kind must be one of the enumerators.
QString CloudAPIError::rawValue(Kind kind)
{
    return QString::fromLatin1(rawValues[std::size_t(kind)]);
}

// The inverse of rawValue(): the position of the matching name is the kind. The match is exact and
// case-sensitive, and an unknown or empty text gives no value instead of a default kind.
std::optional<CloudAPIError::Kind> CloudAPIError::kindFromRawValue(const QString &text)
{
    for (std::size_t i = 0; i < rawValues.size(); ++i)
        if (text == QLatin1String(rawValues[i]))
            return Kind(i);
    return std::nullopt;
}

bool CloudAPIError::isRetryable() const
{
    switch (kind) {
    case Kind::rateLimited:
    case Kind::concurrencyLimited:
    case Kind::internalError:
    case Kind::upstreamUnavailable:
    case Kind::maintenance:
    case Kind::transport:
        return true;
    // A kind added to the enum lands here and counts as final until it is listed above.
    default:
        return false;
    }
}

// Narrower than isRetryable(): rate limits, internal errors and transport failures may be retried
// but do not suggest another backend.
bool CloudAPIError::suggestsFallbackBackend() const
{
    return kind == Kind::upstreamUnavailable || kind == Kind::maintenance;
}

// Chosen by kind, with details added only when the fields for them are present. The serverMessage
// is not used, so text sent by the service does not show up here.
QString CloudAPIError::errorDescription() const
{
    namespace K = L10nKeys::CloudError;
    switch (kind) {
    case Kind::notConfigured: return L10nRuntime::text(K::notConfigured);
    case Kind::invalidAPIKey: return L10nRuntime::text(K::invalidAPIKey);
    case Kind::apiKeyBanned: return L10nRuntime::text(K::apiKeyBanned);
    case Kind::badRequest: return L10nRuntime::text(K::badRequest);
    case Kind::duplicateRequest: return L10nRuntime::text(K::duplicateRequest);
    case Kind::forbidden: return L10nRuntime::text(K::forbidden);
    case Kind::insufficientPoints:
        // The detailed text needs both numbers; with only one of them the plain text is used.
        if (availablePoints && requiredPoints)
            return L10nRuntime::text(K::insufficientPointsDetail, {*availablePoints, *requiredPoints});
        return L10nRuntime::text(K::insufficientPoints);
    case Kind::dailyLimit: return L10nRuntime::text(K::dailyLimit);
    case Kind::accountRestricted: return L10nRuntime::text(K::accountRestricted);
    case Kind::taskNotFound: return L10nRuntime::text(K::taskNotFound);
    case Kind::taskExpired: return L10nRuntime::text(K::taskExpired);
    case Kind::taskCanceled: return L10nRuntime::text(K::taskCanceled);
    case Kind::conflict: return L10nRuntime::text(K::conflict);
    case Kind::alreadySubmitted: return L10nRuntime::text(K::alreadySubmitted);
    case Kind::resultExpired: return L10nRuntime::text(K::resultExpired);
    case Kind::tooLarge:
        // The code decides which limit is quoted, because size and duration share this kind. A
        // limit that does not belong to the code is ignored.
        if (code == 41301 && maxSizeBytes)
            return L10nRuntime::text(K::audioTooLargeLimit, {FormatUtils::fileSize(*maxSizeBytes)});
        // The formatter is given seconds: a limit of 5400000 ms is passed as 5400.0.
        if (code == 42201 && maxDurationMs)
            return L10nRuntime::text(K::durationTooLongLimit, {FormatUtils::duration(double(*maxDurationMs) / 1000.0)});
        return L10nRuntime::text(K::tooLarge);
    case Kind::unsupportedFormat: return L10nRuntime::text(K::unsupportedFormat);
    case Kind::audioUnparseable: return L10nRuntime::text(K::audioUnparseable);
    case Kind::rateLimited: return L10nRuntime::text(K::rateLimited);
    case Kind::concurrencyLimited: return L10nRuntime::text(K::concurrencyLimited);
    case Kind::internalError: return L10nRuntime::text(K::internalError);
    case Kind::upstreamUnavailable: return L10nRuntime::text(K::upstreamUnavailable);
    case Kind::maintenance: return L10nRuntime::text(K::maintenance);
    case Kind::transport:
        if (transportDescription && !transportDescription->isEmpty())
            return L10nRuntime::text(K::networkDetail, {*transportDescription});
        return L10nRuntime::text(K::network);
    }
    // Reached only when kind holds a value outside the enum. The switch has no default, which lets
    // the compiler warn about a kind without a text.
    return L10nRuntime::text(K::internalError);
}

// The text is rebuilt on each call, so the returned pointer lasts only until the next what() on
// this object, its assignment or its destruction.
const char *CloudAPIError::what() const noexcept
{
    try {
        m_whatBuffer = errorDescription().toStdString();
    } catch (...) {
        // Building the text can throw, for example when memory runs out, and an exception leaving
        // a noexcept function would end the program. The literal needs no allocation.
        return "cloud service error";
    }
    return m_whatBuffer.c_str();
}

bool CloudAPIError::operator==(const CloudAPIError &o) const
{
    return code == o.code && kind == o.kind && serverMessage == o.serverMessage && requestId == o.requestId
           && retryAfterMs == o.retryAfterMs && availablePoints == o.availablePoints
           && requiredPoints == o.requiredPoints && maxSizeBytes == o.maxSizeBytes && maxDurationMs == o.maxDurationMs
           && transportDescription == o.transportDescription;
}
