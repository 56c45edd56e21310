/*
 * Answers the readiness check live from the account store: nothing is cached, so each call tests
 * the guarded pointer again, and the store's account status is translated into the check's own
 * enum.
 */
#include "Stores/Cloud/CloudAccountGateState.h"

#include "Stores/Cloud/CloudAccountStore.h"

CloudAccountGateState::CloudAccountGateState(CloudAccountStore *store) : m_store(store) {}

const CloudAccountState *CloudAccountGateState::ifPresent() const { return m_store ? this : nullptr; }

bool CloudAccountGateState::isConfigured() const { return m_store && m_store->isConfigured(); }

std::optional<CloudAccountState::AccountStatus> CloudAccountGateState::accountStatus() const
{
    // A missing store and an account not yet loaded give the same answer.
    if (!m_store || !m_store->account())
        return std::nullopt;
    switch (m_store->account()->status) {
    case CloudAccountStatus::normal: return AccountStatus::normal;
    case CloudAccountStatus::restricted: return AccountStatus::restricted;
    case CloudAccountStatus::banned: return AccountStatus::banned;
    case CloudAccountStatus::closed: return AccountStatus::closed;
    case CloudAccountStatus::unknown: return AccountStatus::unknown;
    }
    // Reached only by a status value that none of the cases names.
    return AccountStatus::unknown;
}

bool CloudAccountGateState::isMaintenance() const { return m_store && m_store->isMaintenance(); }
