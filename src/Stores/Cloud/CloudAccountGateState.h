#pragma once

#include "Stores/Cloud/CloudAccountState.h"

#include <QPointer>

class CloudAccountStore;

// The cloud account store as the recognition readiness check reads it.
// Non-owning; reads as "no account store" once the store is gone.
class CloudAccountGateState : public CloudAccountState
{
public:
    explicit CloudAccountGateState(CloudAccountStore *store);

    // Null when the store is gone, so the check treats it as absent.
    const CloudAccountState *ifPresent() const;

    bool isConfigured() const override;
    std::optional<AccountStatus> accountStatus() const override;
    bool isMaintenance() const override;

private:
    QPointer<CloudAccountStore> m_store;
};
