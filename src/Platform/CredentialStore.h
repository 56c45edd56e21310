#pragma once

#include <QCoroTask>
#include <QString>

// The outcome of one operation on the platform's credential store.
struct CredentialResult {
    enum class Status {
        ok,          // done; for a read, `secret` holds the value
        notFound,    // a read found no item (a removal of a missing item is ok)
        unavailable, // no credential service answers on this machine
        failed,      // the service answered with an error (locked, denied …)
    };

    Status status = Status::ok;
    QString secret;
    QString error; // a description for the log; never contains the secret

    bool isOk() const { return status == Status::ok; }

    static CredentialResult success(QString secret = {}) { return {Status::ok, std::move(secret), {}}; }
    static CredentialResult missing() { return {Status::notFound, {}, {}}; }
    static CredentialResult noService(QString error) { return {Status::unavailable, {}, std::move(error)}; }
    static CredentialResult failure(QString error) { return {Status::failed, {}, std::move(error)}; }
};

// One secret text per named item, kept by the platform (the Secret Service on
// Linux). Operations never throw; callers that need an order between them run
// them one after the other.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    virtual QCoro::Task<CredentialResult> read(QString item) = 0;
    virtual QCoro::Task<CredentialResult> write(QString item, QString secret) = 0;
    // Removing an item that does not exist succeeds.
    virtual QCoro::Task<CredentialResult> remove(QString item) = 0;
};
