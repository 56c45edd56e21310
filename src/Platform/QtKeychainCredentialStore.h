#pragma once

#include "Platform/CredentialStore.h"

// The credential store of the desktop session: the freedesktop Secret Service
// through QtKeychain. It never falls back to a plain file: without a service
// every operation reports `unavailable`.
class QtKeychainCredentialStore final : public CredentialStore
{
public:
    // Items are kept under this service name (the "application" of the keyring entry).
    explicit QtKeychainCredentialStore(QString service = QStringLiteral("com.kadrel.app"));

    QCoro::Task<CredentialResult> read(QString item) override;
    QCoro::Task<CredentialResult> write(QString item, QString secret) override;
    QCoro::Task<CredentialResult> remove(QString item) override;

private:
    QString m_service;
};
