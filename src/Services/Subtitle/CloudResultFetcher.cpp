/*
 * Turns a succeeded cloud task into a saved subtitle document in two stages: download the raw
 * recognition, then hand it to the importer with a parse context built from the task snapshot. The
 * download tries the snapshot's own link first and falls back to one fresh task query, so at most
 * two downloads run per fetch. The cancellation token given at construction is shared by both
 * downloads, the query and the check between the stages.
 */
#include "Services/Subtitle/CloudResultFetcher.h"

#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nRuntime.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleService.h"


namespace {

RecognitionParseContext parseContext(const QString &videoPath, const CloudTaskSnapshot &snapshot)
{
    RecognitionParseContext context;
    context.videoPath = videoPath;
    context.videoDurationMs = snapshot.durationMs;
    context.requestedLanguage = snapshot.language;
    context.rawFileName = SubtitleService::rawFileName;
    return context;
}

} // namespace

CloudResultFetcher::CloudResultFetcher(std::shared_ptr<CloudAPIClient> client, RecognitionImporter *importer,
                                       CancellationToken token)
    : m_client(std::move(client)), m_importer(importer), m_token(std::move(token))
{
}

QCoro::Task<SubtitleDocument> CloudResultFetcher::fetch(QString apiKey, QString taskId, CloudTaskSnapshot snapshot,
                                                        QString videoPath)
{
    auto downloading = download(apiKey, taskId, snapshot);
    const DownloadedRawRecognition raw = co_await downloading;
    // A cancel that arrives once the download is done stops here, before the importer is started.
    m_token.throwIfCancelled();
    auto importing = m_importer->importRawOffThread(raw.data, parseContext(videoPath, snapshot), videoPath);
    SubtitleDocument document = co_await importing;
    co_return document;
}

QCoro::Task<DownloadedRawRecognition> CloudResultFetcher::download(QString apiKey, QString taskId, CloudTaskSnapshot initial)
{
    const std::shared_ptr<CloudAPIClient> client = m_client;
    // Expiry can show as the flag or as error code 41001; either one ends the fetch before any
    // request is sent.
    if (initial.resultExpired || (initial.error && initial.error->code == 41001))
        throw CloudAPIError(41001, CloudAPIError::Kind::resultExpired);
    const CloudAPIError noLink(CloudAPIError::localFailureCode, CloudAPIError::Kind::internalError,
                               L10nRuntime::text(L10nKeys::CloudError::downloadURLMissing));
    // Only an https address with a host is fetched; anything else is no link at all.
    const auto usable = [&client](const std::optional<CloudResult> &result) -> std::optional<QString> {
        if (result && result->rawUrl && client->acceptedServiceURL(*result->rawUrl))
            return *result->rawUrl;
        return std::nullopt;
    };
    // Kept outside the try block because co_await is not allowed inside a catch handler, so the
    // fresh query has to run after it.
    std::optional<CloudAPIError> refused;
    if (const auto link = usable(initial.result)) {
        try {
            auto downloading = client->downloadRaw(*link, {}, m_token);
            auto firstDownload = CancellableAwait::run(std::move(downloading), m_token, client);
            DownloadedRawRecognition raw = co_await firstDownload;
            co_return raw;
        } catch (const CloudAPIError &e) {
            // Retryable errors go straight to the caller; only a non-retryable one leads to asking
            // for a new link.
            if (e.isRetryable())
                throw;
            refused = e;
        }
    }
    std::optional<CloudTaskSnapshot> fresh;
    try {
        auto querying = client->task(apiKey, taskId);
        auto refresh = CancellableAwait::run(std::move(querying), m_token, client);
        fresh = co_await refresh;
    } catch (const CancellationError &) {
        // Must stand before the catch-all, which would otherwise swallow a cancel and report it as
        // a missing link or the earlier refusal.
        throw;
    } catch (...) {
    }
    // The first refusal is rethrown when the query failed or brought no URL. If it brought one
    // that is not accepted, noLink is thrown instead.
    if (refused && (!fresh || !fresh->result || !fresh->result->rawUrl))
        throw *refused;
    const auto link = fresh ? usable(fresh->result) : std::nullopt;
    if (!link)
        throw noLink;
    auto downloading = client->downloadRaw(*link, {}, m_token);
    auto lastDownload = CancellableAwait::run(std::move(downloading), m_token, client);
    DownloadedRawRecognition raw = co_await lastDownload;
    co_return raw;
}
