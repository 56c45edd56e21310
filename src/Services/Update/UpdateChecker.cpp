/*
 * Downloads a manifest into memory and takes it through checks that go from cheap to thorough:
 * address scheme, transport result, HTTP status, size, schema number, record, then allowed hosts.
 * The first check that fails ends the fetch with an UpdateCheckError whose kind tells the stage.
 * The transport and manifest errors caught here are translated into that type, so callers deal
 * with one kind of failure. Status 404 is an ordinary outcome, not an error.
 */
#include "Services/Update/UpdateChecker.h"

#include "Foundation/AppLog.h"
#include "Foundation/HttpExchange.h"
#include "Foundation/JsonInput.h"
#include "Services/Update/UpdateCheckError.h"

#include <nlohmann/json.hpp>

#include <optional>

QCoro::Task<UpdateFetchOutcome> UpdateChecker::fetch(QUrl url, std::chrono::milliseconds timeout)
{
    if (url.scheme() != QLatin1String("https")) {
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单请求失败: %1").arg(QStringLiteral("not https"));
        throw UpdateCheckError(UpdateCheckError::Kind::network);
    }

    // The request's own time-out runs until the answer starts and again
    // between pieces of it; the resource time-out bounds the whole exchange.
    // A body past the document limit ends the exchange while it arrives.
    HttpExchange::Limits limits;
    limits.stallTimeoutMs = int(timeout.count());
    limits.overallTimeoutMs = int(m_options.resourceTimeout.count());
    limits.maxAnswerBytes = UpdateManifest::maxDocumentBytes;
    QByteArray body;
    HttpExchange::Hooks hooks;
    // Collects into a local of this coroutine, which stays alive while the exchange is awaited.
    hooks.body = [&body](QByteArrayView chunk) {
        body.append(chunk);
        return true;
    };
    // Past the try block one of these two is set; the failure is carried out of the handler and
    // translated below.
    std::optional<HttpExchange::Response> answer;
    std::optional<HttpExchange::Error> failure;
    try {
        auto exchanging = HttpExchange::send({"GET", url, {}}, limits, std::move(hooks));
        answer = co_await exchanging;
    } catch (const HttpExchange::Error &error) {
        failure = error;
    }
    if (failure) {
        using Failure = HttpExchange::Failure;
        if (failure->failure == Failure::tooLarge)
            throw UpdateCheckError(UpdateCheckError::Kind::payloadTooLarge);
        // A pause that is too long and an exchange that is too long overall both count as a
        // time-out.
        const bool late = failure->failure == Failure::stalled || failure->failure == Failure::timedOut;
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单请求失败: %1").arg(failure->detail);
        throw UpdateCheckError(late ? UpdateCheckError::Kind::timeout : UpdateCheckError::Kind::network);
    }
    const int code = answer->status;
    if (code == 404) {
        qCInfo(AppLog::update).noquote() << QStringLiteral("远端未发布更新清单（HTTP 404），按暂无更新处理");
        co_return UpdateFetchOutcome::notPublished();
    }
    if (code != 200) {
        qCWarning(AppLog::update).noquote() << QStringLiteral("清单请求返回 %1").arg(code);
        throw UpdateCheckError::httpStatus(code);
    }
    co_return judge(body);
}

UpdateFetchOutcome UpdateChecker::judge(const QByteArray &body)
{
    // judge is public and may get a body that did not come through fetch, so the limit is tested
    // here too; a body of exactly the limit passes.
    if (body.size() > UpdateManifest::maxDocumentBytes)
        throw UpdateCheckError(UpdateCheckError::Kind::payloadTooLarge);
    const nlohmann::json document = JsonInput::parseOrDiscarded(body);
    // The schema alone first: a document of another format is not read further.
    if (document.is_discarded() || !document.is_object())
        throw UpdateCheckError(UpdateCheckError::Kind::invalidPayload);
    const auto schema = document.find("schema");
    // A number with a fraction, such as 1.0, is no integer and is refused. The upper bound must
    // come before the conversion: 18446744073709551615 would otherwise turn into -1 and be
    // reported as that schema.
    if (schema == document.end() || !schema->is_number_integer()
        || (schema->is_number_unsigned() && schema->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        throw UpdateCheckError(UpdateCheckError::Kind::invalidPayload);
    const qint64 schemaNumber = schema->get<qint64>();
    // Another schema is reported with its number, before a missing member of an unknown format
    // could make it look like a damaged manifest.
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
        // Leaves the switch for the general invalidPayload below.
        case UpdateManifestError::Kind::invalidField: break;
        }
        throw UpdateCheckError(UpdateCheckError::Kind::invalidPayload);
    }
}
