#pragma once

#include <optional>

// What the recognition readiness check reads of the cloud account store:
// whether the service endpoints resolved, the loaded account's status and
// whether the price list announces maintenance. Null in the application
// until the account store exists.
class CloudAccountState
{
public:
    enum class AccountStatus { normal, restricted, banned, closed, unknown };

    virtual ~CloudAccountState() = default;

    virtual bool isConfigured() const = 0;
    // None until the account has been loaded.
    virtual std::optional<AccountStatus> accountStatus() const = 0;
    // False while no price list is loaded.
    virtual bool isMaintenance() const = 0;

    static bool allowsRecognition(AccountStatus status)
    {
        return status != AccountStatus::banned && status != AccountStatus::closed;
    }
};
