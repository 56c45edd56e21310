/*
 * Checks when a store of cloud account data fetches, which answers it keeps and which it drops. A
 * fixture builds the store on a scripted client that logs its calls as text, a clock the test
 * moves by hand and an opener that collects addresses instead of launching them. The tests set the
 * client's answers, run a refresh to its end, then compare the call log with what the store shows.
 * Where the store starts a refresh by itself, or the client holds its answers back, they wait on a
 * condition instead.
 */
#include "Stores/Cloud/CloudAccountStore.h"
#include "support/AsyncTest.h"
#include "support/ScriptedCloudClient.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

CloudAccount accountWith(qint64 points)
{
    CloudAccount account;
    account.availablePoints = points;
    return account;
}

// The default of 100 points per yuan equals the rate the store reports before it has a price list,
// so a test of the rate itself must pass another value, such as 120.
CloudPricing pricingWith(qint64 pointsPerMinute, qint64 pointsPerYuan = 100)
{
    CloudPricing pricing;
    pricing.billing.pointsPerMinute = pointsPerMinute;
    pricing.pointsPerYuan = pointsPerYuan;
    return pricing;
}

// The store's callbacks read m_now and m_opened through the fixture, and it is given the address
// of m_client, so a store must not outlive the fixture. The tests keep it in a local variable for
// that.
class CloudAccountStoreTest : public ::testing::Test
{
protected:
    std::unique_ptr<CloudAccountStore> makeStore(std::optional<QUrl> recharge = {}, std::optional<QUrl> terms = {})
    {
        CloudAccountStore::Options options;
        options.now = [this] { return m_now; };
        options.openURL = [this](const QUrl &url) { m_opened.append(url); };
        return std::make_unique<CloudAccountStore>(&m_client, std::nullopt, std::move(recharge), std::move(terms), true,
                                                   std::move(options));
    }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

    ScriptedCloudClient m_client;
    QDateTime m_now{QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc()};
    QList<QUrl> m_opened;
};

} // namespace

TEST_F(CloudAccountStoreTest, KeepsPricesTenMinutesAndTheAccountOneMinute)
{
    m_client.accounts.insert(QStringLiteral("k"), accountWith(5));
    auto store = makeStore();
    // The blanks and the line break around the key are trimmed before it is sent or remembered.
    AsyncTest::run(store->refreshIfNeeded(QStringLiteral("  k\n")));
    EXPECT_EQ(store->loadedAPIKey(), QStringLiteral("k"));
    EXPECT_EQ(store->account()->availablePoints, 5);
    EXPECT_EQ(m_client.calls, QStringList({QStringLiteral("pricing"), QStringLiteral("account k")}));

    // One second short of the minute nothing is fetched. At 60 s the price list is still young,
    // yet it is fetched along with the account.
    advance(59);
    AsyncTest::run(store->refreshIfNeeded(QStringLiteral("k")));
    EXPECT_EQ(m_client.calls.size(), 2);
    advance(1); // 60 s: the account is stale, and both are fetched again
    AsyncTest::run(store->refreshIfNeeded(QStringLiteral("k")));
    EXPECT_EQ(m_client.calls.size(), 4);

    // With no key only the price list counts, and only after 600 s.
    store->invalidateAccount();
    // The prices were last fetched at 60 s, so 599 s later they still count and one second more
    // brings a single pricing call.
    advance(599);
    AsyncTest::run(store->refreshIfNeeded(QString()));
    EXPECT_EQ(m_client.calls.size(), 4);
    advance(1);
    AsyncTest::run(store->refreshIfNeeded(QString()));
    EXPECT_EQ(m_client.calls.mid(4), QStringList({QStringLiteral("pricing")}));

    // A failed account fetch leaves no fetch time: the next call fetches again.
    AsyncTest::run(store->refreshIfNeeded(QStringLiteral("unknown")));
    EXPECT_TRUE(store->lastError());
    EXPECT_FALSE(store->account());
    // The clock stands still between the two attempts, so it is the missing fetch time that lets
    // the second one through, for prices and account alike.
    const qsizetype before = m_client.calls.size();
    AsyncTest::run(store->refreshIfNeeded(QStringLiteral("unknown")));
    EXPECT_EQ(m_client.calls.size(), before + 2);
}

TEST_F(CloudAccountStoreTest, ErrorsBecomeTextsAndKeepWhatWasShown)
{
    m_client.accounts.insert(QStringLiteral("k"), accountWith(7));
    m_client.pricingAnswer = pricingWith(10);
    auto store = makeStore();
    // Unlike refreshIfNeeded, refresh ignores the age of the answers: the clock does not move in
    // this test and every call still fetches.
    AsyncTest::run(store->refresh(QStringLiteral("k")));
    ASSERT_TRUE(store->pricing());

    const CloudAPIError maintenance = CloudAPIError::make(50301, {});
    m_client.pricingAnswer = maintenance;
    AsyncTest::run(store->refresh(QStringLiteral("k")));
    EXPECT_TRUE(store->pricingFailed());
    EXPECT_EQ(store->lastError(), maintenance.errorDescription());
    EXPECT_EQ(store->pointsPerMinute(), 10); // the last price list stays

    // The maintenance error is still set for the prices, so both requests fail here and one text
    // has to be chosen.
    m_client.accounts.insert(QStringLiteral("k"), CloudAPIError::make(40102, {}));
    AsyncTest::run(store->refresh(QStringLiteral("k")));
    EXPECT_EQ(store->lastError(), CloudAPIError::make(40102, {}).errorDescription()); // the account's error wins
    EXPECT_EQ(store->account()->availablePoints, 7);

    CloudUsageTask onlyAnId;
    onlyAnId.taskId = QStringLiteral("t1");
    m_client.usageAnswer = QList<CloudUsageTask>{onlyAnId};
    AsyncTest::run(store->loadRecentTasks(QStringLiteral("k"), 20));
    EXPECT_EQ(m_client.calls.last(), QStringLiteral("tasks k 20"));
    m_client.usageAnswer = CloudAPIError::transport(QStringLiteral("offline"));
    AsyncTest::run(store->loadRecentTasks(QStringLiteral("k"), 20));
    EXPECT_EQ(store->recentTasks().size(), 1);
    EXPECT_TRUE(store->recentTasksError());
    m_client.usageAnswer = QList<CloudUsageTask>{};
    // The spy starts while the error is set, so its one signal is the clearing. An empty list
    // counts as a successful load.
    QSignalSpy errorChanges(store.get(), &CloudAccountStore::recentTasksErrorChanged);
    AsyncTest::run(store->loadRecentTasks(QStringLiteral("k"), 20));
    EXPECT_FALSE(store->recentTasksError());
    EXPECT_EQ(errorChanges.count(), 1);

    // Forgetting the key keeps the price list.
    m_client.pricingAnswer = pricingWith(4);
    // The account still answers with an error, so lastError is set again and invalidateAccount has
    // something to clear.
    AsyncTest::run(store->refresh(QStringLiteral("k")));
    store->invalidateAccount();
    EXPECT_FALSE(store->account() || store->loadedAPIKey() || store->lastError());
    EXPECT_TRUE(store->recentTasks().isEmpty());
    EXPECT_EQ(store->pointsPerMinute(), 4);
}

TEST_F(CloudAccountStoreTest, WithoutAClientNothingIsFetched)
{
    CloudAccountStore store(nullptr, std::nullopt, std::nullopt, std::nullopt, false);
    QSignalSpy refreshing(&store, &CloudAccountStore::isRefreshingChanged);
    // The trimmed key is noted even with no client to ask, while refresh leaves the noted key
    // alone. Neither call reports a refresh as running.
    AsyncTest::run(store.refreshIfNeeded(QStringLiteral(" k ")));
    EXPECT_EQ(store.loadedAPIKey(), QStringLiteral("k"));
    AsyncTest::run(store.refresh(QStringLiteral("other")));
    EXPECT_EQ(store.loadedAPIKey(), QStringLiteral("k"));
    EXPECT_EQ(refreshing.count(), 0);
    EXPECT_FALSE(store.isConfigured());
    EXPECT_FALSE(store.canPurchase() || store.canRecharge() || store.canOpenTerms());
    EXPECT_FALSE(store.openRechargePage(QStringLiteral("k")));
}

TEST_F(CloudAccountStoreTest, EstimatesAndRates)
{
    auto store = makeStore();
    EXPECT_EQ(store->pointsPerYuan(), 100);
    EXPECT_FALSE(store->estimatePoints(60'000));
    // A rate of 0 in the price list is not taken over; the store goes on reporting 100.
    m_client.pricingAnswer = pricingWith(10, 0);
    AsyncTest::run(store->refresh(QString()));
    EXPECT_EQ(store->pointsPerYuan(), 100);
    // Durations are in milliseconds and count by the started minute: 60'000 is one minute and
    // gives 10 points, 60'001 is two and gives 20. Zero or less gives no estimate, not 0 points.
    const QList<std::pair<qint64, std::optional<qint64>>> cases = {
        {90'000, 20}, {1, 10}, {60'000, 10}, {60'001, 20}, {0, std::nullopt}, {-5, std::nullopt}};
    for (const auto &[duration, points] : cases)
        EXPECT_EQ(store->estimatePoints(duration), points) << duration;
    m_client.pricingAnswer = pricingWith(0, 120);
    AsyncTest::run(store->refresh(QString()));
    EXPECT_FALSE(store->estimatePoints(90'000));
    EXPECT_EQ(store->pointsPerYuan(), 120);
}

TEST_F(CloudAccountStoreTest, ReturningFromATradePageRefreshesOnce)
{
    m_client.accounts.insert(QStringLiteral("k"), accountWith(1));
    auto store = makeStore(QUrl(QStringLiteral("https://shop.example.com/recharge")),
                           QUrl(QStringLiteral("https://shop.example.com/terms")));
    store->handleAppDidBecomeActive();
    EXPECT_TRUE(m_client.calls.isEmpty());

    // The terms are not a trade page, so coming back from them fetches nothing.
    EXPECT_TRUE(store->openTermsPage());
    store->handleAppDidBecomeActive();
    EXPECT_TRUE(m_client.calls.isEmpty());

    EXPECT_FALSE(store->openPurchasePage(QStringLiteral("k")));
    EXPECT_TRUE(store->openRechargePage(QStringLiteral(" k ")));
    EXPECT_EQ(m_opened.last(), QUrl(QStringLiteral("https://shop.example.com/recharge"))); // nothing added to it
    store->handleAppDidBecomeActive();
    // The activation call hands back nothing to run, so the test waits for the account to appear.
    // A second activation finds no open trade and fetches nothing.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->account().has_value(); }));
    EXPECT_EQ(m_client.calls, QStringList({QStringLiteral("pricing"), QStringLiteral("account k")}));
    store->handleAppDidBecomeActive();
    EXPECT_EQ(m_client.calls.size(), 2);
}

// The key changes while its account is on the way: the old key's account never shows.
TEST_F(CloudAccountStoreTest, ARefreshForAnOldKeyNeverShowsItsAccount)
{
    m_client.accounts.insert(QStringLiteral("old"), accountWith(111));
    m_client.accounts.insert(QStringLiteral("new"), accountWith(222));
    m_client.held = true;
    auto store = makeStore();
    bool done = false;
    // AsyncTest::run would not return while the client holds its answer. Connecting the task lets
    // the test change the key in the meantime; done is set once the follow-up for the new key has
    // ended too.
    QCoro::connect(store->refresh(QStringLiteral("old")), store.get(), [&] { done = true; });
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return m_client.calls.contains(QStringLiteral("account old")); }));
    EXPECT_TRUE(store->isRefreshing());

    // The section: the key changed, then it was committed.
    store->invalidateAccount();
    AsyncTest::run(store->refresh(QStringLiteral("new"))); // dropped while the first runs, then followed up
    QSignalSpy accounts(store.get(), &CloudAccountStore::accountChanged);
    m_client.release();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return m_client.calls.contains(QStringLiteral("account new")); }));
    m_client.release();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return done; }));
    ASSERT_TRUE(store->account());
    EXPECT_EQ(store->account()->availablePoints, 222);
    EXPECT_EQ(store->loadedAPIKey(), QStringLiteral("new"));
    for (int i = 0; i < accounts.count(); ++i)
        EXPECT_TRUE(!store->account() || store->account()->availablePoints != 111);

    // A quiet refresh for a key no longer loaded changes nothing either.
    m_client.held = false;
    // The client would still answer 111 points for this key, so a store that took the answer would
    // no longer show 222.
    AsyncTest::run(store->refreshAccountQuietly(QStringLiteral("old")));
    EXPECT_EQ(store->account()->availablePoints, 222);
}
