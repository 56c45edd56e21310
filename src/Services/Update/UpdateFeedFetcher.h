#pragma once

#include "Services/Update/UpdateFetchOutcome.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>

// Fetches the release manifest of one feed address. The update store walks
// its feeds through this; the application's fetcher is UpdateChecker, tests
// script their own.
class UpdateFeedFetcher
{
public:
    virtual ~UpdateFeedFetcher() = default;

    // The validated manifest or notPublished; every failure is thrown as an
    // UpdateCheckError. `timeout` bounds the wait for the answer and for each
    // further piece of it.
    virtual QCoro::Task<UpdateFetchOutcome> fetch(QUrl url, std::chrono::milliseconds timeout) = 0;
};
