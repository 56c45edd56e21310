#pragma once

#include "Models/Cloud/CloudAccount.h"
#include "Models/Cloud/CloudPricing.h"
#include "Models/Cloud/CloudTaskRecords.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class CloudAPIClient;

// The interface's view of the metered cloud service: the public price list,
// the account of the user's API key, the recent usage rows and the trade
// pages. Keeps the price list 600 s and the account 60 s, turns failures into
// texts, estimates the cost of a recognition, and after a buy or recharge page
// was opened refreshes once when the application becomes active again. Every
// operation trims the key it is given; the store never reads the configuration.
// Interface thread only.
class CloudAccountStore : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 pricingTTLSeconds = 600;
    static constexpr qint64 accountTTLSeconds = 60;

    struct Options {
        // The current time; injectable so the time limits can be tested.
        std::function<QDateTime()> now;
        // Opens a page in the user's browser (the interface side supplies it; null: nothing opens).
        std::function<void(const QUrl &)> openURL;
    };

    // `client` is not owned and may be null (no cloud service in this build).
    CloudAccountStore(CloudAPIClient *client, std::optional<QUrl> purchaseURL, std::optional<QUrl> rechargeURL,
                      std::optional<QUrl> termsURL, bool isConfigured, Options options = {});
    ~CloudAccountStore() override;

    const std::optional<CloudPricing> &pricing() const { return m_pricing; }
    const std::optional<CloudAccount> &account() const { return m_account; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool pricingFailed() const { return m_pricingFailed; }
    const std::optional<QString> &loadedAPIKey() const { return m_loadedAPIKey; }
    const QList<CloudUsageTask> &recentTasks() const { return m_recentTasks; }
    bool isLoadingRecentTasks() const { return m_isLoadingRecentTasks; }
    const std::optional<QString> &recentTasksError() const { return m_recentTasksError; }

    bool isConfigured() const { return m_isConfigured; }
    bool canPurchase() const { return m_purchaseURL.has_value(); }
    bool canRecharge() const { return m_rechargeURL.has_value(); }
    bool canOpenTerms() const { return m_termsURL.has_value(); }
    // The price list's rate when it is above 0.
    std::optional<qint64> pointsPerMinute() const;
    // From the price list, else the account, else 100; never below 1.
    qint64 pointsPerYuan() const;
    bool isMaintenance() const { return m_pricing && m_pricing->maintenanceMode; }

    QCoro::Task<void> refreshIfNeeded(QString apiKey);
    QCoro::Task<void> refresh(QString apiKey);
    QCoro::Task<void> refreshAccountQuietly(QString apiKey);
    QCoro::Task<void> loadRecentTasks(QString apiKey, qint64 limit);
    // Forgets everything that belongs to a key; keeps the price list.
    void invalidateAccount();
    // Billed whole minutes (at least one) times the rate; none without a rate or a duration.
    std::optional<qint64> estimatePoints(qint64 durationMs) const;

    bool openPurchasePage(const QString &apiKey);
    bool openRechargePage(const QString &apiKey);
    bool openTermsPage();
    // The application became the active one: after a trade page, one full refresh.
    void handleAppDidBecomeActive();

    static QString normalize(const QString &apiKey);

Q_SIGNALS:
    void pricingChanged();
    void accountChanged();
    void isRefreshingChanged();
    void lastErrorChanged();
    void pricingFailedChanged();
    void loadedAPIKeyChanged();
    void recentTasksChanged();
    void isLoadingRecentTasksChanged();
    void recentTasksErrorChanged();

private:
    QDateTime now() const;
    void openTradePage(const QUrl &url, const QString &apiKey);
    // Drops the account when it belongs to another key, then records the key.
    void adoptKey(const QString &key);

    void setPricing(std::optional<CloudPricing> value, std::optional<QDateTime> fetchedAt);
    void setAccount(std::optional<CloudAccount> value, std::optional<QDateTime> fetchedAt);
    void setRefreshing(bool value);
    void setLastError(std::optional<QString> value);
    void setPricingFailed(bool value);
    void setLoadedAPIKey(std::optional<QString> value);
    void setRecentTasks(QList<CloudUsageTask> value);
    void setLoadingRecentTasks(bool value);
    void setRecentTasksError(std::optional<QString> value);

    CloudAPIClient *m_client;
    std::optional<QUrl> m_purchaseURL;
    std::optional<QUrl> m_rechargeURL;
    std::optional<QUrl> m_termsURL;
    bool m_isConfigured;
    Options m_options;

    std::optional<CloudPricing> m_pricing;
    std::optional<CloudAccount> m_account;
    std::optional<QDateTime> m_pricingFetchedAt;
    std::optional<QDateTime> m_accountFetchedAt;
    bool m_isRefreshing = false;
    std::optional<QString> m_lastError;
    bool m_pricingFailed = false;
    std::optional<QString> m_loadedAPIKey;
    QList<CloudUsageTask> m_recentTasks;
    bool m_isLoadingRecentTasks = false;
    std::optional<QString> m_recentTasksError;

    // Bumped whenever the key-bound state is dropped: an answer that arrives
    // for an older generation belongs to a key no longer shown and is discarded.
    quint64 m_keyGeneration = 0;
    // A refresh asked for another key while one ran; it follows the running one.
    std::optional<QString> m_followUpKey;
    bool m_awaitingTradeReturn = false;
    QString m_tradeReturnAPIKey;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
