/*
 * Each operation builds a QtKeychain job for the service and item, then hands it to finish(),
 * which starts it, waits for it and turns its error code into a CredentialResult. The two flags
 * tell finish() which operation it is serving, since a read has text to return and a removal
 * treats a missing entry differently. Ownership of the job moves along with it.
 */
#include "Platform/QtKeychainCredentialStore.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Runs a configured job to its end and maps its error.
QCoro::Task<CredentialResult> finish(std::unique_ptr<QKeychain::Job> job, bool isRead, bool isRemove)
{
    // The unique_ptr owns the job; if the job also deleted itself after finishing, it would be
    // freed twice and its error could not be read below.
    job->setAutoDelete(false);
    // Never let the library keep a secret in a plain settings file.
    job->setInsecureFallback(false);
    // Some failures are reported from inside start(); only wait when it has not.
    bool finished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, job.get(), [&finished] { finished = true; });
    job->start();
    // Awaiting a signal that was already emitted inside start() would never resume, hence the
    // flag.
    if (!finished) {
        auto finishing = qCoro(job.get(), &QKeychain::Job::finished);
        co_await std::move(finishing);
    }

    switch (job->error()) {
    case QKeychain::NoError:
        // The cast is valid because read() is the one caller that passes isRead, and it passes a
        // ReadPasswordJob.
        if (isRead)
            co_return CredentialResult::success(static_cast<QKeychain::ReadPasswordJob *>(job.get())->textData());
        co_return CredentialResult::success();
    case QKeychain::EntryNotFound:
        // Removing an absent item succeeds, so a removal can be repeated.
        if (isRemove)
            co_return CredentialResult::success();
        co_return CredentialResult::missing();
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        co_return CredentialResult::noService(job->errorString());
    default:
        co_return CredentialResult::failure(job->errorString());
    }
}

} // namespace

QtKeychainCredentialStore::QtKeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<CredentialResult> QtKeychainCredentialStore::read(QString item)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(item);
    auto finishing = finish(std::move(job), true, false);
    co_return co_await std::move(finishing);
}

QCoro::Task<CredentialResult> QtKeychainCredentialStore::write(QString item, QString secret)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(item);
    job->setTextData(secret);
    auto finishing = finish(std::move(job), false, false);
    co_return co_await std::move(finishing);
}

QCoro::Task<CredentialResult> QtKeychainCredentialStore::remove(QString item)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(item);
    auto finishing = finish(std::move(job), false, true);
    co_return co_await std::move(finishing);
}
