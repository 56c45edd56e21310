#pragma once

#include "Services/Recognition/ASRQueryResult.h"
#include "Services/Storage/StorageHttpSession.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

class KadrelError;

// Client of the Doubao file-recognition service: submits a task for audio the
// service fetches from a link, queries it by request id, and says how long the
// polling loop waits between queries. Keeps no task state; the API key comes
// with every call and never reaches the log, nor do answer bodies.
class DoubaoASRClient
{
public:
    static constexpr const char *successStatus = "20000000";
    static constexpr const char *silentStatus = "20000003";

    explicit DoubaoASRClient(std::shared_ptr<StorageHttpSession> session = defaultSession());

    static std::shared_ptr<StorageHttpSession> defaultSession();
    static QUrl submitURL();
    static QUrl queryURL();
    // The compact submit body, members in the service's documented order.
    static QByteArray submitPayload(const QString &audioURL);
    // 32 lower-case hexadecimal digits from the system's secure random source.
    static QString generateRequestID();
    // Whole seconds to wait after the query of `retryIndex` (0-based).
    static qint64 calculatePollInterval(double audioDurationSeconds, int retryIndex);

    // Returns the request id; throws KadrelError::asrSubmitFailed.
    QCoro::Task<QString> submit(QString audioURL, QString apiKey);
    // Throws KadrelError::asrPollFailed.
    QCoro::Task<ASRQueryResult> query(QString requestID, QString apiKey);

private:
    // Posts `payload` with the request's headers and answers an HTTP 200
    // response; a failed exchange or another status throws `failure`'s error
    // (the status logged under the `operation`'s name).
    QCoro::Task<StorageHttpSession::Response> post(StorageHttpSession::Request request, QByteArray payload,
                                                   const char *operation, KadrelError (*failure)(const QString &));

    std::shared_ptr<StorageHttpSession> m_session;
};
