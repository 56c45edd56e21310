/*
 * Tests the cloud account settings section against a real ConfigStore and CloudAccountStore, with
 * a scripted client giving the account and price answers. A test usually scripts m_client,
 * refreshes a store, builds a section over both stores and then compares shownRows, statusText or
 * button states. Typed keys take another path: the field writes to ConfigStore at once, while the
 * save and the account request wait for a delayed commit that VirtualScheduler holds until fire()
 * or Return. Stores and sections are locals of the test bodies, so they are gone before the
 * fixture members they point to. The shown language is global state, which the tests that change
 * it put back.
 */
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/SingleLineTextField.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"
#include "Models/Cloud/CloudAccountStatus.h"
#include "Models/SubtitleJSONValue.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Config/CloudAccountSection.h"
#include "Views/Shared/SettingsForm.h"
#include "support/AsyncTest.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/InMemoryCredentialStore.h"
#include "support/ScriptedCloudClient.h"
#include "support/WidgetReach.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

namespace K = L10nKeys::Cloud;

// The section's delayed commit on virtual time: it runs only when the test fires it.
struct VirtualScheduler {
    // One slot only: a newer action replaces the one still waiting, just as a further keystroke
    // restarts the delay. Empty means that nothing is due.
    std::function<void()> pending;
    // Recorded for the test to check; nothing here waits that long.
    std::chrono::milliseconds lastDelay{0};
    // Counts requests to schedule, including those later replaced or cancelled, so it shows how
    // often the delay was restarted.
    int scheduled = 0;

    // The returned function and the cancel function it hands out both capture this, so the
    // VirtualScheduler must outlive the section that uses them.
    DelayedAction::Scheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, QObject *, std::function<void()> action) {
            lastDelay = delay;
            ++scheduled;
            pending = std::move(action);
            // Cancelling empties the slot whichever action is in it, which is enough because at
            // most one is held at a time.
            return std::function<void()>([this] { pending = nullptr; });
        };
    }
    void fire()
    {
        // The action leaves the slot before it runs. If it schedules a new one, that stays in
        // pending and is not wiped afterwards. The explicit reset is needed because a moved-from
        // std::function has an unspecified value.
        auto action = std::move(pending);
        pending = nullptr;
        if (action)
            action();
    }
};

// Gives each test its own folder, credentials, scripted client and timer. Members are destroyed in
// reverse order, so m_config goes while the credentials, the save clock and the folder still
// exist.
class CloudAccountSectionTest : public ::testing::Test
{
protected:
    CloudAccountSectionTest()
    {
        ConfigStore::Options options;
        options.folder = m_dir.path();
        // The fixture keeps its own share of the credentials, which lets storedSecret() read what
        // the store wrote.
        options.credentials = m_credentials;
        options.saveTimer = std::make_unique<ConfigTestSaveTimer>(m_saveClock);
        // Options must be moved, since it owns the save timer through a unique_ptr and cannot be
        // copied.
        m_config = std::make_unique<ConfigStore>(std::move(options));
    }
    // The store keeps a plain pointer to m_client, so answers scripted after this call still count
    // for a later refresh. With configured false it gets no client at all. A missing URL stands
    // for a trade link that the service does not offer.
    std::unique_ptr<CloudAccountStore> makeStore(bool configured = true, std::optional<QUrl> buy = {},
                                                 std::optional<QUrl> recharge = {}, std::optional<QUrl> terms = {})
    {
        return std::make_unique<CloudAccountStore>(configured ? &m_client : nullptr, std::move(buy), std::move(recharge),
                                                   std::move(terms), configured);
    }
    // Sends one key event per character and clears nothing first, so the text is added at the
    // cursor. The keystroke counts in the tests rely on this.
    static void type(AppTextField *field, const QString &text)
    {
        QTest::keyClicks(field->lineEditor(), text);
    }
    // Reads the file from disk rather than asking the store, to show what was really written.
    // Gives an empty string when the file cannot be opened.
    QString configFileText() const
    {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("config.json")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Looks the key up under the same item name that ConfigStore uses, so the test need not spell
    // it out.
    QString storedSecret() const
    {
        return m_credentials->items.value(ConfigStore::credentialItem(ConfigStore::Secret::cloudAPIKey));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<InMemoryCredentialStore> m_credentials = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<ConfigTestClock> m_saveClock = std::make_shared<ConfigTestClock>();
    std::unique_ptr<ConfigStore> m_config;
    ScriptedCloudClient m_client;
    VirtualScheduler m_timer;
};

} // namespace

TEST_F(CloudAccountSectionTest, CommitsTheKeyOneSecondAfterTheLastKeystroke)
{
    CloudAccount account;
    account.availablePoints = 42;
    // The account is filed under the trimmed key, although the test types a leading blank. It can
    // only be found if the blank is removed before the request.
    m_client.accounts.insert(QStringLiteral("key-1"), account);
    m_client.accounts.insert(QStringLiteral("old"), CloudAccount{});
    auto store = makeStore();
    // Gives the store an account before the section exists, so that there is something for the
    // first keystroke to drop.
    AsyncTest::run(store->refresh(QStringLiteral("old")));
    ASSERT_TRUE(store->account());
    CloudAccountSection section(m_config.get(), store.get(), m_timer.scheduler());
    EXPECT_EQ(section.keyField()->kind(), AppTextField::Kind::secure);

    type(section.keyField(), QStringLiteral(" key-1"));
    EXPECT_FALSE(store->account()); // gone at the first keystroke
    EXPECT_EQ(m_config->cloud().apiKey, QStringLiteral(" key-1")); // as typed
    // Six characters are typed, the leading blank included, and each one restarts the delay.
    EXPECT_EQ(m_timer.scheduled, 6);
    EXPECT_EQ(m_timer.lastDelay, std::chrono::milliseconds(1000));
    // The typed key is already in the config here, but no request goes out before the delayed
    // commit runs.
    EXPECT_FALSE(m_client.calls.contains(QStringLiteral("account key-1")));

    m_timer.fire();
    // The commit only starts the request, so the answer has to be waited for.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->account().has_value(); }));
    EXPECT_EQ(store->account()->availablePoints, 42);
    EXPECT_EQ(m_client.calls.last(), QStringLiteral("account key-1")); // trimmed
    // The commit also writes the config at once instead of leaving it to the save timer.
    EXPECT_FALSE(m_config->hasPendingSave());
    // The credential keeps the blank: only the request uses the trimmed key, the stored one stays
    // as typed.
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return storedSecret() == QStringLiteral(" key-1"); }));
    EXPECT_FALSE(configFileText().contains(QStringLiteral("key-1"))); // the secret never goes into the file
    EXPECT_TRUE(section.shownRows().contains(L10n::text(K::pointsAvailable) + QStringLiteral("=42 ") + L10n::text(K::pointsUnit)));

    // Return commits at once (the pending commit is cancelled) and fetches the
    // account the edit dropped; a later commit with the same key writes the file
    // again but asks nothing new.
    type(section.keyField(), QStringLiteral("x"));
    // Typing x and deleting it brings back the same key, yet both edits count: the account is
    // dropped and a commit is waiting.
    QTest::keyClick(section.keyField()->lineEditor(), Qt::Key_Backspace);
    EXPECT_TRUE(section.hasPendingCommit());
    EXPECT_FALSE(store->account());
    QTest::keyClick(section.keyField()->lineEditor(), Qt::Key_Return);
    EXPECT_FALSE(section.hasPendingCommit());
    // Both conditions are needed before counting calls, or a request still under way could change
    // the number.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store->isRefreshing() && store->account().has_value(); }));
    const qsizetype calls = m_client.calls.size();
    section.commitAPIKey();
    EXPECT_EQ(m_client.calls.size(), calls);
    EXPECT_FALSE(m_config->hasPendingSave());
}

// Blanks are kept in the config as typed but trim to an empty key, which is treated as no key: no
// account request, the hint in the status line and a disabled refresh button.
TEST_F(CloudAccountSectionTest, AKeyOfBlanksAsksNothing)
{
    auto store = makeStore();
    CloudAccountSection section(m_config.get(), store.get(), m_timer.scheduler());
    type(section.keyField(), QStringLiteral("   "));
    m_timer.fire();
    EXPECT_EQ(m_config->cloud().apiKey, QStringLiteral("   "));
    // Compares whole list entries, so this looks for a request made with an empty key and would
    // not match one with a real key.
    EXPECT_FALSE(m_client.calls.contains(QStringLiteral("account ")));
    EXPECT_EQ(section.statusText(), L10n::text(K::apiKeyHint));
    EXPECT_FALSE(section.refreshButton()->isEnabled());
}

// Covers a service without an endpoint, then one with only a recharge link whose account request
// fails.
TEST_F(CloudAccountSectionTest, StatusLineAndTradeButtons)
{
    CloudConfig config;
    config.apiKey = QStringLiteral("k");
    // A key is set first, because without one the status line would show the key hint instead.
    m_config->setCloud(config);
    {
        auto unconfigured = makeStore(false);
        CloudAccountSection section(m_config.get(), unconfigured.get(), m_timer.scheduler());
        EXPECT_EQ(section.statusText(), L10n::text(K::endpointMissing));
        // The button depends on the key here, not on the endpoint: it is enabled although the
        // store has no client.
        EXPECT_TRUE(section.refreshButton()->isEnabled());
        EXPECT_FALSE(section.buyButton()->isEnabled());
        // A missing terms link hides its button, while a missing buy link only disables that one.
        // isVisibleTo is used because the section itself is never shown, which would make
        // isVisible false for every child.
        EXPECT_FALSE(section.termsButton()->isVisibleTo(&section));
    }
    auto store = makeStore(true, std::nullopt, QUrl(QStringLiteral("https://shop.example.com/recharge")));
    // An error filed under a key makes the client answer with that error instead of an account.
    m_client.accounts.insert(QStringLiteral("k"), CloudAPIError::make(40101, {}));
    CloudAccountSection section(m_config.get(), store.get(), m_timer.scheduler());
    EXPECT_TRUE(section.rechargeButton()->isEnabled());
    EXPECT_FALSE(section.buyButton()->isEnabled());
    // The empty check comes first because first() must not be called on an empty list.
    EXPECT_TRUE(section.shownRows().isEmpty() || !section.shownRows().first().startsWith(L10n::text(K::pointsAvailable)));
    // The section already exists, so the status line has to follow the store's change by itself.
    AsyncTest::run(store->refresh(QStringLiteral("k")));
    EXPECT_EQ(section.statusText(), CloudAPIError::make(40101, {}).errorDescription());
}

TEST_F(CloudAccountSectionTest, AccountAndPriceRows)
{
    const QString unit = L10n::text(K::pointsUnit);
    // The entries in present must equal a whole row, such as name=value or hint=text. Those in
    // absent are searched for as parts of all rows joined, so a bare hint= rules out any hint.
    struct Case {
        const char *name;
        CloudAccount account;
        QStringList present;
        QStringList absent;
    };
    // No daily limit is set, so the usage row reads 30 points / unlimited. With the limit of 500
    // below it becomes 30 / 500 points, the unit moving to the end.
    CloudAccount plain;
    plain.dailyUsedPoints = 30;
    plain.activeTasks = 1;
    plain.concurrencyLimit = 2;
    // Copies plain, so the daily use of 30 and the tasks at 1 / 2 carry over and only the fields
    // set below differ.
    CloudAccount indebted = plain;
    indebted.debtPoints = 12;
    indebted.dailyLimitPoints = 500;
    indebted.status = CloudAccountStatus::restricted;
    CloudAccount banned = plain;
    banned.status = CloudAccountStatus::banned;
    const QList<Case> cases = {
        {"plain", plain,
         {L10n::text(K::dailyUsage) + QStringLiteral("=30 ") + unit + QStringLiteral(" / ") + L10n::text(K::unlimited),
          L10n::text(K::concurrency) + QStringLiteral("=1 / 2")},
         {L10n::text(K::pointsDebt), QStringLiteral("hint=")}},
        {"debt and restricted", indebted,
         {L10n::text(K::pointsDebt) + QStringLiteral("=12 ") + unit,
          L10n::text(K::dailyUsage) + QStringLiteral("=30 / 500 ") + unit,
          QStringLiteral("hint=") + L10n::text(K::accountRestricted)},
         {QStringLiteral("hint=") + L10n::text(K::gateAccountBlocked)}},
        {"banned", banned, {QStringLiteral("hint=") + L10n::text(K::gateAccountBlocked)},
         {QStringLiteral("hint=") + L10n::text(K::accountRestricted)}},
    };
    CloudConfig config;
    config.apiKey = QStringLiteral("k");
    m_config->setCloud(config);
    CloudPricing pricing;
    // An announcement of nothing but white space must give no row; the plain case would fail on it
    // through its hint= entry.
    pricing.announcement = QStringLiteral(" \n ");
    m_client.pricingAnswer = pricing;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the account of the previous case under the same key; the new store below starts
        // without any remembered state.
        m_client.accounts.insert(QStringLiteral("k"), c.account);
        auto store = makeStore();
        AsyncTest::run(store->refresh(QStringLiteral("k")));
        CloudAccountSection section(m_config.get(), store.get(), m_timer.scheduler());
        const QString rows = section.shownRows().join(QLatin1Char('\n'));
        for (const QString &row : c.present)
            EXPECT_TRUE(section.shownRows().contains(row)) << row.toStdString() << "\n" << rows.toStdString();
        for (const QString &part : c.absent)
            EXPECT_FALSE(rows.contains(part)) << part.toStdString();
        // No price per minute is set, so the rate row says that the price is unavailable, while
        // the exchange row still shows 100.
        EXPECT_TRUE(section.shownRows().contains(L10n::text(K::rateLabel) + QLatin1Char('=') + L10n::text(K::priceUnavailable)));
        EXPECT_TRUE(section.shownRows().contains(L10n::text(K::exchangeLabel) + QLatin1Char('=') + L10n::text(K::exchangeValue, {100})));
        EXPECT_EQ(section.shownRows().filter(QStringLiteral("hint= \n ")).size(), 0);
    }

    pricing.billing.pointsPerMinute = 8;
    pricing.maintenanceMode = true;
    pricing.announcement = QStringLiteral(" Holiday hours \n");
    m_client.pricingAnswer = pricing;
    auto store = makeStore();
    // An empty key still fetches the prices. This first refresh succeeds; the next one fails, so
    // the store must keep the old prices and the section must mark them as stale.
    AsyncTest::run(store->refresh(QString()));
    m_client.pricingAnswer = CloudAPIError::transport(QStringLiteral("offline"));
    AsyncTest::run(store->refresh(QString()));
    CloudAccountSection section(m_config.get(), store.get(), m_timer.scheduler());
    const QStringList rows = section.shownRows();
    const qsizetype maintenance = rows.indexOf(QStringLiteral("hint=") + L10n::text(K::maintenanceBanner));
    const qsizetype rate = rows.indexOf(L10n::text(K::rateLabel) + QLatin1Char('=') + L10n::text(K::pointsPerMinuteValue, {8}));
    // indexOf gives -1 for a missing row, and -1 would pass the comparison below. Once maintenance
    // is at least 0, that comparison also proves that the rate row exists.
    ASSERT_GE(maintenance, 0);
    EXPECT_LT(maintenance, rate);
    EXPECT_TRUE(rows.contains(QStringLiteral("hint= Holiday hours \n"))); // untrimmed
    EXPECT_TRUE(rows.contains(QStringLiteral("hint=") + L10n::text(K::priceStale)));
}

// Signed in, with the account and the whole price list, in every language:
// at the width the recognition page has on an 800 × 600 screen and on half
// a laptop screen, every text shows whole (a long value wraps beside its
// name, the actions start a new line) and the section is no wider than that.
TEST_F(CloudAccountSectionTest, AccountAndPricesFitANarrowPageInEveryLanguage)
{
    CloudConfig config;
    config.apiKey = QStringLiteral("k");
    m_config->setCloud(config);
    CloudAccount account;
    // Long numbers and the restricted status make the rows wide and add a hint, which is the hard
    // case for a narrow page.
    account.availablePoints = 123456789;
    account.frozenPoints = 2400;
    account.debtPoints = 1200;
    account.dailyLimitPoints = 100000;
    account.dailyUsedPoints = 99999;
    account.activeTasks = 3;
    account.concurrencyLimit = 10;
    account.status = CloudAccountStatus::restricted;
    m_client.accounts.insert(QStringLiteral("k"), account);
    CloudPricing pricing;
    pricing.billing.pointsPerMinute = 120;
    pricing.pointsPerYuan = 1000;
    // Here the support contact is a bare JSON string with no blank to wrap at; the Screenshots
    // test passes an object with an email field.
    pricing.support = SubtitleJSONValue::fromJson(
        nlohmann::json("support-desk-for-recognition-and-billing-questions@kadrel.example.com"));
    pricing.announcement = QStringLiteral("Recognition prices change on the first of next month; "
                                          "points bought before then keep their value.");
    m_client.pricingAnswer = pricing;
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        auto store = makeStore(true, QUrl(QStringLiteral("https://shop.example.com/buy")),
                               QUrl(QStringLiteral("https://shop.example.com/recharge")));
        AsyncTest::run(store->refresh(QStringLiteral("k")));
        ASSERT_TRUE(store->account());
        for (const int width : {517, 543}) {
            SCOPED_TRACE(width);
            QWidget window;
            // The window owns the section and is destroyed at the end of each turn, before the
            // store that the section reads.
            auto *section = new CloudAccountSection(m_config.get(), store.get(), m_timer.scheduler(), &window);
            EXPECT_LE(section->minimumSizeHint().width(), width);
            // heightForWidth is not positive when the layout has no height that depends on the
            // width; the size hint is used then.
            section->setGeometry(0, 0, width, section->heightForWidth(width) > 0 ? section->heightForWidth(width)
                                                                                 : section->sizeHint().height());
            window.resize(width, section->height());
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            // Lets layout requests posted while showing take effect, so that the texts are
            // measured at their final places.
            QCoreApplication::processEvents();
            const QStringList cut = WidgetReach::cutTexts(&window);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
        }
    }
    LocalizationStore::shared().setSelection(before);
}

// The section names the cloud service in the shown language; only the
// Chinese pack writes it in Chinese.
TEST_F(CloudAccountSectionTest, NamesTheCloudServiceInEveryLanguage)
{
    const std::map<QString, QString> expected{
        {QStringLiteral("en"), QStringLiteral("Kadrel Cloud")},       {QStringLiteral("ja"), QStringLiteral("Kadrel Cloud")},
        {QStringLiteral("ko"), QStringLiteral("Kadrel 클라우드")},    {QStringLiteral("ru"), QStringLiteral("Kadrel Cloud")},
        {QStringLiteral("zh-Hans"), QStringLiteral("Kadrel云端")},
    };
    const QStringList languages = LanguagePackCatalog::builtInIDs();
    // Together with the lookup in the loop this ties the two lists to each other: adding a
    // language pack without an expected name fails here.
    ASSERT_EQ(languages.size(), int(expected.size()));
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    // The guard also runs when an ASSERT leaves the test early. It is declared before the section,
    // so the section is already gone when the language changes back.
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(before); });
    auto store = makeStore();
    // One section lives through all the languages, so its label must change in place and not just
    // start out right.
    CloudAccountSection section(m_config.get(), store.get(), m_timer.scheduler());
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        QCoreApplication::processEvents();
        auto *name = section.findChild<QLabel *>(QStringLiteral("cloudServiceName"));
        ASSERT_NE(name, nullptr);
        // Checked first because at() throws for a language that is not in the map.
        ASSERT_TRUE(expected.count(language));
        EXPECT_EQ(name->text(), expected.at(language));
        EXPECT_EQ(name->text(), L10n::text(K::serviceName));
    }
}

// The account section signed out, with an invalid key and with an account,
// saved for a person to look at (KADREL_SCREENSHOT_DIR, under Xvfb).
TEST_F(CloudAccountSectionTest, Screenshots)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    const auto before = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));

    CloudPricing pricing;
    pricing.billing.pointsPerMinute = 10;
    pricing.support = SubtitleJSONValue::object({{QStringLiteral("email"), SubtitleJSONValue::string(QStringLiteral("help@example.com"))}});
    pricing.announcement = QStringLiteral("Recognition is 20% off this week.");
    m_client.pricingAnswer = pricing;
    CloudAccount account;
    account.availablePoints = 1280;
    account.frozenPoints = 40;
    account.dailyUsedPoints = 120;
    account.dailyLimitPoints = 2000;
    account.activeTasks = 1;
    account.concurrencyLimit = 3;
    account.status = CloudAccountStatus::normal;
    m_client.accounts.insert(QStringLiteral("good-key"), account);

    // An empty key fetches prices only, and wrong-key has no entry among the client's accounts, so
    // just the last shot shows account rows.
    struct Shot {
        const char *file;
        QString key;
    };
    for (const Shot &shot : {Shot{"cloud-account-signed-out.png", QString()},
                             Shot{"cloud-account-invalid-key.png", QStringLiteral("wrong-key")},
                             Shot{"cloud-account-with-account.png", QStringLiteral("good-key")}}) {
        CloudConfig config;
        config.apiKey = shot.key;
        m_config->setCloud(config);
        auto store = makeStore(true, QUrl(QStringLiteral("https://shop.example.com/buy")),
                               QUrl(QStringLiteral("https://shop.example.com/recharge")),
                               QUrl(QStringLiteral("https://shop.example.com/terms")));
        AsyncTest::run(store->refresh(shot.key));
        // Declared after the store, so the form and its section are destroyed first.
        SettingsForm form;
        form.resize(680, 620);
        form.addWidget(new CloudAccountSection(m_config.get(), store.get(), m_timer.scheduler()));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(form.grab().save(QDir(directory).filePath(QString::fromLatin1(shot.file))));
    }
    LocalizationStore::shared().setSelection(before);
}
