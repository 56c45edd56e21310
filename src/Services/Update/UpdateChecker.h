#pragma once

#include "Services/Update/UpdateFeedFetcher.h"

// Fetches one release manifest over HTTPS and judges it: 404 means nothing is
// published; any other status than 200 fails; a body over 262,144 bytes is
// refused while it arrives (by its announced length or the running count),
// the schema is probed before the whole record is read, and the record is
// validated against the trusted hosts. No cookies, no cache, no redirects;
// the system's trust store decides about certificates (HttpExchange, so
// proxies come from the environment). Keeps nothing between fetches.
// Interface thread.
class UpdateChecker : public UpdateFeedFetcher
{
public:
    struct Options {
        // The whole exchange, whatever the per-request time-out.
        std::chrono::milliseconds resourceTimeout{15000};
    };

    UpdateChecker() = default;
    explicit UpdateChecker(Options options) : m_options(options) {}

    QCoro::Task<UpdateFetchOutcome> fetch(QUrl url, std::chrono::milliseconds timeout) override;

    // The rest of a fetch once the body is in: probe, read, validate.
    static UpdateFetchOutcome judge(const QByteArray &body);

private:
    Options m_options;
};
