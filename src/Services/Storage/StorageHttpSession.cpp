#include "Services/Storage/StorageHttpSession.h"

#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Services/Storage/StorageError.h"

#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

QByteArray StorageHttpSession::Response::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

std::shared_ptr<StorageHttpSession> StorageHttpSession::shared()
{
    static const auto session = std::make_shared<StorageHttpSession>();
    return session;
}

QCoro::Task<StorageHttpSession::Response> StorageHttpSession::send(Request request)
{
    // One manager per request: the stores run in their caller's thread, and a
    // manager must live in the thread that uses it. It keeps no cookies or cache.
    QNetworkAccessManager manager;
    manager.setCookieJar(nullptr);
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QUrl url = request.url;
    QNetworkRequest networkRequest;
    if (m_options.loopbackPort) {
        networkRequest.setRawHeader("Host", url.host().toUtf8());
        url.setScheme(QStringLiteral("http"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(*m_options.loopbackPort);
    }
    networkRequest.setUrl(url);
    networkRequest.setTransferTimeout(m_options.transferTimeoutMs);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    if (request.body)
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body->size() - request.body->pos());

    QNetworkReply *reply = manager.sendCustomRequest(networkRequest, request.method, request.body);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(m_options.resourceTimeoutMs);

    auto finished = qCoro(reply).waitForFinished();
    co_await finished;
    deadline.stop();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        const QString detail = reply->error() == QNetworkReply::NoError
                                   ? L10nRuntime::text(L10nKeys::Reason::invalidHTTPResponse)
                                   : reply->errorString();
        reply->deleteLater();
        throw StorageError::network(detail);
    }
    Response response;
    response.status = statusAttribute.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->read(m_options.maxBodyBytes);
    reply->deleteLater();
    co_return response;
}
