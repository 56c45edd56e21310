/*
 * Checks when subtitle recognition may start and which issues are named when it may not. The
 * gate's functions take the configuration, the running batch, the cloud account and the speech
 * permission as arguments, so a test sets a real configuration store on a temporary folder,
 * adjusts the fakes and compares the answer. backendIssues() looks at the chosen back end, while
 * evaluate() also looks at the batch and answers either Ready or Blocked with an ordered list of
 * issues. The availability summary is a text about the Doubao and on-device back ends.
 */
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nKeys/Storage.h"
#include "Stores/Cloud/CloudAccountState.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleRecognitionGate.h"
#include "support/BackgroundTaskFakes.h"
#include "support/InMemoryCredentialStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace Gate = SubtitleRecognitionGate;
using Code = SubtitleReadinessIssue::Code;
using Recovery = SubtitleReadinessIssue::Recovery;
using Status = CloudAccountState::AccountStatus;
using Permission = Gate::SpeechPermission;

// Returns its public fields as they are, so a test sets an account state by assigning them. The
// defaults describe an account that is configured, not in maintenance and whose status has not
// been loaded.
class FakeCloudAccount final : public CloudAccountState
{
public:
    bool isConfigured() const override { return configured; }
    std::optional<AccountStatus> accountStatus() const override { return status; }
    bool isMaintenance() const override { return maintenance; }

    bool configured = true;
    std::optional<AccountStatus> status;
    bool maintenance = false;
};

class SubtitleRecognitionGateTest : public ::testing::Test
{
protected:
    // The credentials stay in memory and the settings go to a temporary folder, so a test neither
    // reads nor changes those of the machine it runs on.
    SubtitleRecognitionGateTest()
    {
        ConfigStore::Options options;
        options.folder = m_dir.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        m_config = std::make_unique<ConfigStore>(std::move(options));
    }
    // Starts from the current settings so that only the back end changes. A failed ASSERT in a
    // helper like this ends the helper, not the test that called it.
    void choose(RecognitionBackend backend)
    {
        RecognitionSettings settings = m_config->recognition();
        settings.backend = backend;
        ASSERT_TRUE(m_config->setRecognition(settings));
    }
    // Sets both halves of what Doubao needs. Without a complete bucket the storage kind is still
    // chosen but its fields stay at their defaults, so the storage counts as unfinished and clears
    // what an earlier case had set.
    void setDoubao(const QString &key, bool completeBucket, const QString &endpoint = {})
    {
        m_config->setAPIConfig(APIConfig{key, false});
        StorageSettings storage;
        storage.kind = StorageKind::volcengineTOS;
        if (completeBucket)
            storage.tos = {QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("cn-beijing"), QStringLiteral("b"), endpoint};
        m_config->setStorage(storage);
    }
    void setCloudKey(const QString &key)
    {
        CloudConfig cloud = m_config->cloud();
        cloud.apiKey = key;
        m_config->setCloud(cloud);
    }
    // Reduces an outcome to its issue codes in their order. Ready gives an empty list, just as a
    // Blocked without issues would, so a test that needs the difference has to compare the outcome
    // itself.
    static QList<Code> codes(const Gate::Outcome &outcome)
    {
        QList<Code> out;
        if (const auto *blocked = std::get_if<Gate::Blocked>(&outcome))
            for (const auto &issue : blocked->issues)
                out.append(issue.code);
        return out;
    }

    // Declared before the configuration store, so the folder is removed only after the store using
    // it is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<ConfigStore> m_config;
    FakeBatchActivity m_batch;
    FakeCloudAccount m_account;
};

TEST_F(SubtitleRecognitionGateTest, DoubaoNeedsAKeyAndACompleteBucket)
{
    choose(RecognitionBackend::doubao);
    // A missing key and missing storage are reported together, the key first. A key of blanks
    // counts as none, and the endpoint may be left empty.
    const struct {
        QString key;
        bool bucket;
        QString endpoint;
        QList<Code> expected;
    } cases[] = {
        {QString(), false, {}, {Code::missingAPIConfig, Code::missingStorageConfig}},
        {QStringLiteral(" \t"), true, {}, {Code::missingAPIConfig}},
        {QStringLiteral("k"), false, {}, {Code::missingStorageConfig}},
        {QStringLiteral("k"), true, {}, {}},
        {QStringLiteral("k"), true, QStringLiteral("tos.example.com"), {}},
    };
    for (const auto &c : cases) {
        setDoubao(c.key, c.bucket, c.endpoint);
        const auto outcome = Gate::evaluate(*m_config, &m_batch, nullptr, Permission::authorized);
        EXPECT_EQ(codes(outcome), c.expected) << c.key.toStdString() << " " << c.bucket;
        if (c.expected.isEmpty()) {
            // An empty code list does not prove that the gate is open, so the whole outcome is
            // compared too.
            EXPECT_EQ(outcome, Gate::Outcome(Gate::Ready{RecognitionBackend::doubao}));
        }
    }
    setDoubao(QStringLiteral("k"), false);
    const auto issues = Gate::backendIssues(*m_config, nullptr, Permission::authorized);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].recovery, Recovery::openSettings);
    EXPECT_EQ(issues[0].message,
              L10n::text(L10nKeys::Message::storageIncomplete,
                         {L10n::text(L10nKeys::Storage::kindVolcengineTOS), L10n::list(m_config->storage().missingFields())}));
}

TEST_F(SubtitleRecognitionGateTest, CloudStopsAtTheFirstRuleThatApplies)
{
    choose(RecognitionBackend::cloud);
    // The rules are tried in the order endpoints, key, account status, maintenance, and the first
    // that applies is the only one reported. The first row breaks several at once and still gives
    // one code. A restricted account, an unknown status and a missing account store all let the
    // run start.
    const struct {
        const char *name;
        QString key;
        bool hasAccount;
        bool configured;
        std::optional<Status> status;
        bool maintenance;
        QList<Code> expected;
    } cases[] = {
        {"no endpoints", QStringLiteral("k"), true, false, Status::banned, true, {Code::missingCloudConfig}},
        {"blank key", QStringLiteral(" \n "), true, true, Status::banned, true, {Code::missingCloudAK}},
        {"no account store", QStringLiteral("k"), false, true, std::nullopt, false, {}},
        {"restricted", QStringLiteral("k"), true, true, Status::restricted, false, {}},
        {"closed", QStringLiteral("k"), true, true, Status::closed, false, {Code::cloudAccountBanned}},
        {"banned in maintenance", QStringLiteral("k"), true, true, Status::banned, true, {Code::cloudAccountBanned}},
        {"maintenance", QStringLiteral("k"), true, true, Status::normal, true, {Code::cloudMaintenance}},
        {"not loaded yet", QStringLiteral("k"), true, true, std::nullopt, false, {}},
    };
    for (const auto &c : cases) {
        setCloudKey(c.key);
        m_account.configured = c.configured;
        m_account.status = c.status;
        m_account.maintenance = c.maintenance;
        const auto outcome = Gate::evaluate(*m_config, nullptr, c.hasAccount ? &m_account : nullptr, Permission::authorized);
        EXPECT_EQ(codes(outcome), c.expected) << c.name;
    }
    // A fresh fake drops what the last case left behind, so the closed status is the only thing
    // wrong.
    m_account = FakeCloudAccount{};
    m_account.status = Status::closed;
    const auto issues = Gate::backendIssues(*m_config, &m_account, Permission::authorized);
    ASSERT_EQ(issues.size(), 1);
    // A closed account comes without a recovery action, unlike the missing storage above, which
    // leads to the settings.
    EXPECT_FALSE(issues[0].recovery);
}

TEST_F(SubtitleRecognitionGateTest, OnDeviceFollowsThePermission)
{
    choose(RecognitionBackend::appleSpeech);
    // A permission that was not asked for yet passes like a granted one. The other three share one
    // code and one recovery, and only the message tells an unknown status from a refusal.
    const struct {
        Permission permission;
        std::optional<QString> message;
    } cases[] = {
        {Permission::notDetermined, std::nullopt},
        {Permission::authorized, std::nullopt},
        {Permission::denied, L10n::text(L10nKeys::Message::speechPermissionRequired)},
        {Permission::restricted, L10n::text(L10nKeys::Message::speechPermissionRequired)},
        {Permission::other, L10n::text(L10nKeys::Message::speechStatusUnknown)},
    };
    for (const auto &c : cases) {
        const auto issues = Gate::backendIssues(*m_config, nullptr, c.permission);
        if (!c.message) {
            EXPECT_TRUE(issues.isEmpty());
            continue;
        }
        ASSERT_EQ(issues.size(), 1);
        EXPECT_EQ(issues[0], (SubtitleReadinessIssue{Code::speechPermissionDenied, *c.message, Recovery::openSystemSettings}));
    }
}

TEST_F(SubtitleRecognitionGateTest, ARunningBatchComesFirstAndNamesItsOperation)
{
    choose(RecognitionBackend::doubao);
    // The key is left out on purpose: the batch must come first in the list without hiding the
    // issue of the back end behind it.
    setDoubao(QString(), true);
    m_batch.running = true;
    m_batch.operation = BatchActivity::Operation{QStringLiteral("unknown-op"), QStringLiteral("Custom")};
    auto outcome = Gate::evaluate(*m_config, &m_batch, nullptr, Permission::authorized);
    EXPECT_EQ(codes(outcome), (QList<Code>{Code::batchRunning, Code::missingAPIConfig}));
    EXPECT_EQ(std::get<Gate::Blocked>(outcome).issues[0].message,
              L10n::text(L10nKeys::Message::batchInProgress, {QStringLiteral("Custom")}));

    // A batch may run without naming its operation; the message then falls back to a general word
    // for it.
    m_batch.operation.reset();
    outcome = Gate::evaluate(*m_config, &m_batch, nullptr, Permission::authorized);
    EXPECT_EQ(std::get<Gate::Blocked>(outcome).issues[0].message,
              L10n::text(L10nKeys::Message::batchInProgress, {L10n::text(L10nKeys::Message::batchFallbackOperation)}));
    EXPECT_FALSE(std::get<Gate::Blocked>(outcome).issues[0].recovery);
}

TEST_F(SubtitleRecognitionGateTest, AvailabilitySummaryNamesWhatTheOtherBackEndsLack)
{
    namespace C = L10nKeys::Cloud;
    setDoubao(QStringLiteral("k"), true);
    EXPECT_EQ(Gate::backendAvailabilitySummary(*m_config, Permission::authorized),
              L10n::text(C::fallbackPrefix) + L10n::list({L10n::text(C::fallbackDoubaoReady), L10n::text(C::fallbackAppleReady)}));
    setDoubao(QString(), false);
    // The expected list names the key before the missing storage fields. Those are read from the
    // store, so the test does not repeat their names.
    QStringList missing{QStringLiteral("API Key")};
    missing += m_config->storage().missingFields();
    EXPECT_EQ(Gate::backendAvailabilitySummary(*m_config, Permission::denied),
              L10n::text(C::fallbackPrefix)
                  + L10n::list({L10n::text(C::fallbackDoubaoMissing, {L10n::list(missing)}), L10n::text(C::fallbackAppleDenied)}));
}

} // namespace
