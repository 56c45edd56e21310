#pragma once

#include "Platform/CredentialStore.h"

// Answers at once, keeps nothing: a bench measures its own work, not a keyring.
class NullCredentialStore final : public CredentialStore
{
public:
    QCoro::Task<CredentialResult> read(QString) override { co_return CredentialResult::missing(); }
    QCoro::Task<CredentialResult> write(QString, QString) override { co_return CredentialResult::success(); }
    QCoro::Task<CredentialResult> remove(QString) override { co_return CredentialResult::success(); }
};
