#pragma once

#include "Services/Cloud/CloudAPIClient.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>

#include <deque>
#include <variant>

// A cloud client whose price list, account and usage answers the test sets in
// advance, each either a value or a CloudAPIError. With `held`, account answers
// wait until release() so a test can change things while one is on its way.
class ScriptedCloudClient : public QObject, public CloudAPIClient
{
    Q_OBJECT

public:
    ScriptedCloudClient() : CloudAPIClient(QUrl(QStringLiteral("https://cloud.invalid"))) {}

    std::variant<CloudPricing, CloudAPIError> pricingAnswer = CloudPricing{};
    // Per key; a key without an entry answers invalidAPIKey.
    QMap<QString, std::variant<CloudAccount, CloudAPIError>> accounts;
    std::variant<QList<CloudUsageTask>, CloudAPIError> usageAnswer = QList<CloudUsageTask>{};
    bool held = false;
    // "pricing", "account <key>", "tasks <key> <limit>" in the order asked.
    QStringList calls;

    void release() { Q_EMIT released(); }

    QCoro::Task<CloudPricing> pricing() override
    {
        calls << QStringLiteral("pricing");
        const auto answer = pricingAnswer;
        if (const auto *error = std::get_if<CloudAPIError>(&answer))
            throw *error;
        CloudPricing pricing = std::get<CloudPricing>(answer);
        co_return pricing;
    }

    QCoro::Task<CloudAccount> account(QString apiKey) override
    {
        calls << QStringLiteral("account ") + apiKey;
        if (held) {
            auto waiting = qCoro(this, &ScriptedCloudClient::released);
            co_await waiting;
        }
        const auto answer = accounts.value(apiKey, CloudAPIError(40101, CloudAPIError::Kind::invalidAPIKey));
        if (const auto *error = std::get_if<CloudAPIError>(&answer))
            throw *error;
        co_return std::get<CloudAccount>(answer);
    }

    QCoro::Task<QList<CloudUsageTask>> recentTasks(QString apiKey, qint64 limit) override
    {
        calls << QStringLiteral("tasks %1 %2").arg(apiKey).arg(limit);
        const auto answer = usageAnswer;
        if (const auto *error = std::get_if<CloudAPIError>(&answer))
            throw *error;
        co_return std::get<QList<CloudUsageTask>>(answer);
    }

Q_SIGNALS:
    void released();
};
