#include "Services/Update/UpdateChecker.h"

#include "Infrastructure/AppLog.h"
#include "Infrastructure/JsonInput.h"
#include "Services/Update/UpdateCheckError.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// What arrived of one exchange, filled by the reply's signals.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
};

bool isOk(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

} // namespace

QCoro::Task<UpdateFetchOutcome> UpdateChecker::fetch(QUrl url, std::chrono::milliseconds timeout)
{
    if (url.scheme() != QLatin1String("https")) {
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单请求失败: %1").arg(QStringLiteral("not https"));
        throw UpdateCheckError(UpdateCheckError::Kind::network);
    }

    // A manager of its own for each fetch: nothing is kept between checks.
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(0);

    QNetworkReply *reply = manager.get(request);
    Transfer transfer;
    const qint64 limit = UpdateManifest::maxDocumentBytes;
    const auto abortFor = [reply](bool &flag) {
        flag = true;
        reply->abort();
    };

    // The request's own time-out runs until the answer starts and again
    // between pieces of it; the resource time-out bounds the whole exchange.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(timeout);
    QObject::connect(&idle, &QTimer::timeout, reply, [&] { abortFor(transfer.timedOut); });
    QTimer whole;
    whole.setSingleShot(true);
    whole.setInterval(m_options.resourceTimeout);
    QObject::connect(&whole, &QTimer::timeout, reply, [&] { abortFor(transfer.timedOut); });

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        idle.start();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (isOk(reply) && length.isValid() && length.toLongLong() > limit)
            abortFor(transfer.tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        idle.start();
        if (transfer.tooLarge || transfer.timedOut)
            return;
        if (!isOk(reply)) {
            reply->readAll(); // only a 200 has a body we read
            return;
        }
        transfer.body += reply->read(limit + 1 - transfer.body.size());
        if (transfer.body.size() > limit)
            abortFor(transfer.tooLarge);
    });
    idle.start();
    whole.start();

    auto finished = qCoro(reply).waitForFinished();
    co_await finished;
    idle.stop();
    whole.stop();
    if (!transfer.tooLarge && !transfer.timedOut && isOk(reply))
        transfer.body += reply->read(limit + 1 - transfer.body.size());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    if (transfer.tooLarge || transfer.body.size() > limit)
        throw UpdateCheckError(UpdateCheckError::Kind::payloadTooLarge);
    if (transfer.timedOut || error == QNetworkReply::TimeoutError) {
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单请求失败: %1").arg(QStringLiteral("timed out"));
        throw UpdateCheckError(UpdateCheckError::Kind::timeout);
    }
    if (!status.isValid()) {
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单请求失败: %1").arg(errorText);
        throw UpdateCheckError(UpdateCheckError::Kind::network);
    }
    const int code = status.toInt();
    if (code == 404) {
        qCInfo(AppLog::update).noquote() << QStringLiteral("远端未发布更新清单（HTTP 404），按暂无更新处理");
        co_return UpdateFetchOutcome::notPublished();
    }
    if (code != 200) {
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单请求返回 %1").arg(code);
        throw UpdateCheckError::httpStatus(code);
    }
    if (error != QNetworkReply::NoError) {
        // A 200 whose body broke off.
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单请求失败: %1").arg(errorText);
        throw UpdateCheckError(UpdateCheckError::Kind::network);
    }
    co_return judge(transfer.body);
}

UpdateFetchOutcome UpdateChecker::judge(const QByteArray &body)
{
    if (body.size() > UpdateManifest::maxDocumentBytes)
        throw UpdateCheckError(UpdateCheckError::Kind::payloadTooLarge);
    const nlohmann::json document = JsonInput::parseOrDiscarded(body);
    // The schema alone first: a document of another format is not read further.
    if (document.is_discarded() || !document.is_object())
        throw UpdateCheckError(UpdateCheckError::Kind::invalidPayload);
    const auto schema = document.find("schema");
    if (schema == document.end() || !schema->is_number_integer()
        || (schema->is_number_unsigned() && schema->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        throw UpdateCheckError(UpdateCheckError::Kind::invalidPayload);
    const qint64 schemaNumber = schema->get<qint64>();
    if (schemaNumber != UpdateManifest::supportedSchema)
        throw UpdateCheckError::unsupportedSchema(schemaNumber);

    const auto manifest = UpdateManifest::fromJson(document);
    if (!manifest) {
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单解码失败: %1")
                                                   .arg(QStringLiteral("a member is missing or has the wrong type"));
        throw UpdateCheckError(UpdateCheckError::Kind::invalidPayload);
    }
    try {
        return UpdateFetchOutcome::found(manifest->validated(UpdateManifest::defaultAllowedHosts()));
    } catch (const UpdateManifestError &refusal) {
        switch (refusal.kind) {
        case UpdateManifestError::Kind::unsupportedSchema: throw UpdateCheckError::unsupportedSchema(refusal.schema);
        case UpdateManifestError::Kind::platformMismatch: throw UpdateCheckError::platformMismatch(refusal.text);
        case UpdateManifestError::Kind::noDownloads: throw UpdateCheckError(UpdateCheckError::Kind::noDownloads);
        case UpdateManifestError::Kind::invalidField: break;
        }
        throw UpdateCheckError(UpdateCheckError::Kind::invalidPayload);
    }
}
