/*
 * Fetches prices, account and usage rows through the API client and publishes them as members with
 * change signals. Each fetch notes the key generation and shares the alive flag before it
 * suspends; afterwards it stops if the store is gone and drops key-bound answers of an older
 * generation. A full refresh runs one at a time, prices first, then the account, and remembers the
 * last key asked for meanwhile. The setters at the end store a value before they signal it, and
 * signal only real changes.
 */
#include "Stores/Cloud/CloudAccountStore.h"

#include "Foundation/AppLog.h"
#include "Services/Cloud/CloudAPIClient.h"

#include <QCoroTask>

#include <cmath>

namespace {

// Service errors carry their own description; any other exception falls back to its what() text,
// read as UTF-8.
QString describe(const std::exception &error)
{
    if (const auto *cloud = dynamic_cast<const CloudAPIError *>(&error))
        return cloud->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

CloudAccountStore::CloudAccountStore(CloudAPIClient *client, std::optional<QUrl> purchaseURL,
                                     std::optional<QUrl> rechargeURL, std::optional<QUrl> termsURL,
                                     bool isConfigured, Options options)
    : m_client(client), m_purchaseURL(std::move(purchaseURL)), m_rechargeURL(std::move(rechargeURL)),
      m_termsURL(std::move(termsURL)), m_isConfigured(isConfigured), m_options(std::move(options))
{
}

// Suspended fetches hold their own reference to this flag, so they can still read it after the
// store is destroyed and return without touching a member.
CloudAccountStore::~CloudAccountStore()
{
    *m_alive = false;
}

QString CloudAccountStore::normalize(const QString &apiKey)
{
    return apiKey.trimmed();
}

QDateTime CloudAccountStore::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

std::optional<qint64> CloudAccountStore::pointsPerMinute() const
{
    if (m_pricing && m_pricing->billing.pointsPerMinute > 0)
        return m_pricing->billing.pointsPerMinute;
    return std::nullopt;
}

qint64 CloudAccountStore::pointsPerYuan() const
{
    // The first source present decides, even when its value is unusable: a price list with 0 gives
    // 100, not the account's rate.
    const qint64 chosen = m_pricing ? m_pricing->pointsPerYuan : m_account ? m_account->pointsPerYuan : 100;
    return chosen < 1 ? 100 : chosen;
}

std::optional<qint64> CloudAccountStore::estimatePoints(qint64 durationMs) const
{
    const std::optional<qint64> rate = pointsPerMinute();
    if (!rate || durationMs <= 0)
        return std::nullopt;
    // Rounds up to started minutes: 60,000 ms is 1 minute, while 60,001 ms gives 120,000 / 60,000
    // = 2.
    const qint64 minutes = std::max<qint64>(1, (durationMs + 59'999) / 60'000);
    return minutes * *rate;
}

void CloudAccountStore::adoptKey(const QString &key)
{
    // An empty key counts as a key here, so going from a real key to none drops the account too.
    // Asking again for the loaded key changes nothing and leaves running fetches valid.
    if (!m_loadedAPIKey || *m_loadedAPIKey != key) {
        ++m_keyGeneration;
        setAccount(std::nullopt, std::nullopt);
    }
    setLoadedAPIKey(key);
}

QCoro::Task<void> CloudAccountStore::refreshIfNeeded(QString apiKey)
{
    const QString key = normalize(apiKey);
    // Must come before the age checks: a changed key clears the account's fetch time, which makes
    // the account stale below even if the previous key's was fetched a second ago.
    adoptKey(key);
    const QDateTime current = now();
    const bool pricingStale = !m_pricingFetchedAt || m_pricingFetchedAt->secsTo(current) >= pricingTTLSeconds;
    const bool accountStale =
        !key.isEmpty() && (!m_accountFetchedAt || m_accountFetchedAt->secsTo(current) >= accountTTLSeconds);
    // One stale part is enough to fetch both; an age of exactly the limit already counts as stale.
    if (pricingStale || accountStale) {
        auto refreshing = refresh(key);
        co_await refreshing;
    }
}

QCoro::Task<void> CloudAccountStore::refresh(QString apiKey)
{
    const QString key = normalize(apiKey);
    if (!m_client || !m_isConfigured)
        co_return;
    if (m_isRefreshing) {
        // Dropped; but a different key (or a key set again after it was
        // dropped) is fetched as soon as the running refresh is over, so the
        // account of the key on screen always arrives.
        m_followUpKey = key;
        co_return;
    }
    // Adopted before the generation is read, as a new key raises it; the other way round this
    // refresh would discard its own answer.
    adoptKey(key);
    const quint64 generation = m_keyGeneration;
    const auto alive = m_alive;
    setRefreshing(true);
    setPricingFailed(false);

    // The price error is held back until the account fetch has ended, because the two share one
    // error text.
    std::optional<QString> pricingError;
    std::optional<CloudPricing> pricing;
    try {
        auto fetching = m_client->pricing();
        pricing = co_await fetching;
    } catch (const std::exception &error) {
        pricingError = describe(error);
    }
    if (!*alive)
        co_return;
    if (pricing) {
        setPricing(std::move(pricing), now());
    } else {
        // The old price list and its fetch time stay, so an estimate remains possible and a stale
        // list is tried again by the next refreshIfNeeded.
        setPricingFailed(true);
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("拉取云端价格失败：%1").arg(*pricingError);
    }

    // Without a key only the prices are fetched, and their error, or none, becomes the last error.
    if (!key.isEmpty()) {
        std::optional<CloudAccount> account;
        std::optional<QString> accountError;
        try {
            auto fetching = m_client->account(key);
            account = co_await fetching;
        } catch (const std::exception &error) {
            accountError = describe(error);
        }
        if (!*alive)
            co_return;
        if (accountError)
            qCWarning(AppLog::cloud).noquote() << QStringLiteral("拉取云端账户失败：%1").arg(*accountError);
        // The key may have changed while the account was on its way: an
        // answer for a key no longer shown is never shown.
        if (generation == m_keyGeneration) {
            if (account) {
                setAccount(std::move(account), now());
                // Clears the error when the prices arrived too, and otherwise shows why they did
                // not. If both fetches fail, the account's error is the one shown.
                setLastError(pricingError);
            } else {
                setLastError(accountError);
            }
        }
    } else if (generation == m_keyGeneration) {
        setLastError(pricingError);
    }
    // Has to be lowered before the follow-up starts, or the nested refresh would take the early
    // return above and only store its key again.
    setRefreshing(false);

    if (m_followUpKey) {
        const QString next = *m_followUpKey;
        m_followUpKey.reset();
        // The key just fetched needs no second round, unless it was dropped and set again
        // meanwhile: then the generation has moved on and the answer above was discarded. The
        // stored key is cleared first so that it is followed once.
        if (next != key || generation != m_keyGeneration) {
            auto following = refresh(next);
            co_await following;
        }
    }
}

// Leaves the refreshing flag and the prices alone, so it may overlap a full refresh. A failure is
// only logged; the account and error on show stay as they are.
QCoro::Task<void> CloudAccountStore::refreshAccountQuietly(QString apiKey)
{
    const QString key = normalize(apiKey);
    if (!m_client || key.isEmpty())
        co_return;
    const quint64 generation = m_keyGeneration;
    const auto alive = m_alive;
    std::optional<CloudAccount> account;
    try {
        auto fetching = m_client->account(key);
        account = co_await fetching;
    } catch (const std::exception &error) {
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("刷新云端账户失败：%1").arg(describe(error));
    }
    if (!*alive || !account)
        co_return;
    // Shown only while no other key took its place in the meantime.
    if (generation != m_keyGeneration || (m_loadedAPIKey && *m_loadedAPIKey != key))
        co_return;
    // No key is loaded, so the one just answered for is adopted. That counts as a key change:
    // answers requested before it no longer match the generation.
    if (!m_loadedAPIKey) {
        ++m_keyGeneration;
        setLoadedAPIKey(key);
    }
    setAccount(std::move(account), now());
    setLastError(std::nullopt);
}

QCoro::Task<void> CloudAccountStore::loadRecentTasks(QString apiKey, qint64 limit)
{
    const QString key = normalize(apiKey);
    // A call during a running load is dropped with no follow-up, unlike in refresh.
    if (!m_client || key.isEmpty() || m_isLoadingRecentTasks)
        co_return;
    const quint64 generation = m_keyGeneration;
    const auto alive = m_alive;
    setLoadingRecentTasks(true);
    setRecentTasksError(std::nullopt);
    std::optional<QList<CloudUsageTask>> rows;
    std::optional<QString> failure;
    try {
        auto fetching = m_client->recentTasks(key, limit);
        rows = co_await fetching;
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!*alive)
        co_return;
    if (failure)
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("拉取云端用量失败：%1").arg(*failure);
    // Rows and errors alike are dropped for an outdated generation. A failure keeps the rows
    // already shown.
    if (generation == m_keyGeneration) {
        if (rows)
            setRecentTasks(std::move(*rows));
        else
            setRecentTasksError(failure);
    }
    // Lowered even when the answer was discarded, since the guard at the top would otherwise turn
    // away later loads.
    setLoadingRecentTasks(false);
}

void CloudAccountStore::invalidateAccount()
{
    // Raised so that fetches still under way cannot bring back what is cleared here; they run to
    // their end and lower their own busy flags.
    ++m_keyGeneration;
    setAccount(std::nullopt, std::nullopt);
    setLoadedAPIKey(std::nullopt);
    setLastError(std::nullopt);
    setRecentTasksError(std::nullopt);
    setRecentTasks({});
}

// The result says whether an address is configured, not whether a browser opened: without an
// openURL callback it is still true.
bool CloudAccountStore::openPurchasePage(const QString &apiKey)
{
    if (!m_purchaseURL)
        return false;
    openTradePage(*m_purchaseURL, apiKey);
    return true;
}

bool CloudAccountStore::openRechargePage(const QString &apiKey)
{
    if (!m_rechargeURL)
        return false;
    openTradePage(*m_rechargeURL, apiKey);
    return true;
}

bool CloudAccountStore::openTermsPage()
{
    if (!m_termsURL)
        return false;
    // Opened directly, not through openTradePage, so coming back from the terms starts no refresh.
    if (m_options.openURL)
        m_options.openURL(*m_termsURL);
    return true;
}

void CloudAccountStore::openTradePage(const QUrl &url, const QString &apiKey)
{
    m_awaitingTradeReturn = true;
    m_tradeReturnAPIKey = normalize(apiKey);
    // Opened exactly as configured: the key never goes into the address.
    if (m_options.openURL)
        m_options.openURL(url);
}

void CloudAccountStore::handleAppDidBecomeActive()
{
    if (!m_awaitingTradeReturn)
        return;
    // Cleared first, so later activations do nothing until a trade page is opened again.
    m_awaitingTradeReturn = false;
    qCInfo(AppLog::cloud).noquote() << QStringLiteral("检测到从交易页返回，自动刷新云端账户");
    // A page opened with a blank key falls back to the loaded one; with neither, the refresh
    // covers the prices only.
    const QString key = !m_tradeReturnAPIKey.isEmpty() ? m_tradeReturnAPIKey : m_loadedAPIKey.value_or(QString());
    QCoro::connect(refresh(key), this, [] {});
}

void CloudAccountStore::setPricing(std::optional<CloudPricing> value, std::optional<QDateTime> fetchedAt)
{
    // Stored before the comparison: an unchanged answer sends no signal but still restarts the
    // time limit.
    m_pricingFetchedAt = fetchedAt;
    if (m_pricing == value)
        return;
    m_pricing = std::move(value);
    Q_EMIT pricingChanged();
}

void CloudAccountStore::setAccount(std::optional<CloudAccount> value, std::optional<QDateTime> fetchedAt)
{
    m_accountFetchedAt = fetchedAt;
    if (m_account == value)
        return;
    m_account = std::move(value);
    Q_EMIT accountChanged();
}

// Generates the plain setters. The early return for an equal value spares listeners signals
// without a change.
#define KADREL_CLOUD_SETTER(Name, member, Type, signal)                                                               \
    void CloudAccountStore::Name(Type value)                                                                          \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = std::move(value);                                                                                     \
        Q_EMIT signal();                                                                                               \
    }

KADREL_CLOUD_SETTER(setRefreshing, m_isRefreshing, bool, isRefreshingChanged)
KADREL_CLOUD_SETTER(setLastError, m_lastError, std::optional<QString>, lastErrorChanged)
KADREL_CLOUD_SETTER(setPricingFailed, m_pricingFailed, bool, pricingFailedChanged)
KADREL_CLOUD_SETTER(setLoadedAPIKey, m_loadedAPIKey, std::optional<QString>, loadedAPIKeyChanged)
KADREL_CLOUD_SETTER(setRecentTasks, m_recentTasks, QList<CloudUsageTask>, recentTasksChanged)
KADREL_CLOUD_SETTER(setLoadingRecentTasks, m_isLoadingRecentTasks, bool, isLoadingRecentTasksChanged)
KADREL_CLOUD_SETTER(setRecentTasksError, m_recentTasksError, std::optional<QString>, recentTasksErrorChanged)

#undef KADREL_CLOUD_SETTER
