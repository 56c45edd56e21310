#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Cloud/CloudAccount.h"
#include "Models/Cloud/CloudFeedback.h"
#include "Models/Cloud/CloudPricing.h"
#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/Subtitle/RecognitionRawEnvelope.h"
#include "Services/Cloud/CloudAPIError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QIODevice;

// The raw result of a finished cloud task, as downloaded.
struct DownloadedRawRecognition {
    QByteArray data;
    RecognitionRawEnvelope envelope;
};

// The one client of the Kadrel cloud recognition service: builds every request
// under the API base URL, unwraps the service's JSON envelope and turns every
// failure into a CloudAPIError. Keeps no state between calls; several requests
// may be in flight. Lives on the thread that made it (the interface thread).
//
// Every request goes out once on a connection of its own (HttpExchange): a
// submit or an upload ticket resent behind our back could start and bill a
// second task. Nothing is retried here; the callers decide.
//
// Safety: the base and every address the service hands out (upload, result)
// must be https; nothing follows redirects; no cookies, cache or stored
// credentials; replies are capped in size and time (a stalled reply fails);
// keys, tokens and ticket headers with control characters never reach a
// header; nothing secret and no query string is logged.
class CloudAPIClient
{
public:
    struct Limits {
        int stallTimeoutMs = 60'000;      // longest wait for the next bytes of an API reply
        int resourceTimeoutMs = 120'000;  // a whole API exchange
        qint64 maxReplyBytes = 4 * 1024 * 1024;
        int uploadStallTimeoutMs = 60'000;
        int uploadResourceTimeoutMs = 300'000;
        int downloadStallTimeoutMs = 30'000;
        int downloadResourceTimeoutMs = 600'000;
        qint64 maxDownloadBytes = qint64(512) * 1024 * 1024;
        // Only for tests: plain http to 127.0.0.1 / localhost counts as secure.
        bool allowPlainLoopback = false;
    };

    // One request as the transport sends it (exposed for tests).
    struct Request {
        QByteArray method;
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers; // in sending order
        std::optional<QByteArray> body;
        int timeoutMs = 60'000;

        QByteArray header(const QByteArray &name) const;
        void setHeader(const QByteArray &name, const QByteArray &value);
    };

    // The envelope of a successful reply.
    struct Envelope {
        qint64 code = 0;
        std::optional<QString> message;
        std::optional<nlohmann::json> data;
        std::optional<QString> requestId;
    };

    explicit CloudAPIClient(QUrl baseURL);
    CloudAPIClient(QUrl baseURL, Limits limits);
    virtual ~CloudAPIClient();
    CloudAPIClient(const CloudAPIClient &) = delete;
    CloudAPIClient &operator=(const CloudAPIClient &) = delete;

    const QUrl &baseURL() const { return m_baseURL; }

    virtual QCoro::Task<CloudPricing> pricing();
    virtual QCoro::Task<CloudAccount> account(QString apiKey);
    virtual QCoro::Task<CloudFeedbackSubmission> submitFeedback(QString apiKey, qint64 channel, qint64 category,
                                                                QString content, std::optional<QString> contact,
                                                                QString appVersion, QString osVersion,
                                                                QString sourcePage,
                                                                std::optional<QString> feedbackToken);
    virtual QCoro::Task<CloudFeedbackPage> feedbackPage(QString token, qint64 page, qint64 perPage);
    virtual QCoro::Task<CloudUploadTicket> createUpload(QString apiKey, QString filename, qint64 size,
                                                        QString contentType, std::optional<qint64> durationHintMs,
                                                        QString sha256, QString idempotencyKey);
    // Streams the file to the ticket's address; `onProgress` gets the sent
    // fraction (0 … 1) when the size is known. Cancelling stops the transfer
    // at once (CancellationError).
    virtual QCoro::Task<void> upload(QString filePath, CloudUploadTicket ticket,
                                     std::function<void(double)> onProgress,
                                     CancellationToken cancellation = CancellationToken::none());
    virtual QCoro::Task<CloudSubmitResult> submit(QString apiKey, QString taskId);
    virtual QCoro::Task<CloudTaskSnapshot> task(QString apiKey, QString taskId);
    virtual QCoro::Task<CloudCancelResponse> cancel(QString apiKey, QString taskId);
    virtual QCoro::Task<QList<CloudUsageTask>> recentTasks(QString apiKey, qint64 limit);
    // Streams the result to "<destination>.part" and publishes it by renaming
    // to `destination` (an empty destination: a temporary file, removed after
    // reading). Throws CloudAPIError or RecognitionParseError, or
    // CancellationError when cancelled (the part is removed).
    virtual QCoro::Task<DownloadedRawRecognition> downloadRaw(QString url, QString destinationPath = {},
                                                              CancellationToken cancellation = CancellationToken::none());

    // The request of one API call: "<base>/v1/<path…>", "Accept: application/json",
    // a bearer key when `requiresAuth` and the key is not empty (sent as given),
    // then the extra headers. Throws CloudAPIError when a key or header value
    // holds a control character.
    Request makeRequest(const QStringList &path, const QByteArray &method, const std::optional<QString> &apiKey,
                        bool requiresAuth, const QList<std::pair<QByteArray, QByteArray>> &extraHeaders = {}) const;

    // Milliseconds of a "Retry-After" number of seconds; none for no header or
    // any other form (an HTTP date included). Not clamped.
    static std::optional<qint64> retryAfterMs(const std::optional<QByteArray> &header);

    // An address the service handed out that may be fetched or sent to: https
    // with a host (http to the loopback only when the limits allow it).
    std::optional<QUrl> acceptedServiceURL(const QString &text) const;

    // The path with its query removed, for log lines.
    static QString loggable(const QUrl &url);

protected:
    QCoro::Task<Envelope> sendRaw(Request request);
    template <typename T>
    QCoro::Task<T> send(Request request);

private:
    struct Reply;
    struct Transfer;
    QCoro::Task<Reply> perform(Request request, Transfer transfer);
    static Envelope parseEnvelope(const QByteArray &body); // throws when not an envelope
    void setJSONBody(Request &request, const nlohmann::json &body) const;

    QUrl m_baseURL;
    Limits m_limits;
};
