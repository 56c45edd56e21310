/*
 * Exercises the sheet shown before a paid cloud recognition run, with real widgets and key events:
 * which figures it shows, when Start can be pressed and which callback fires. A test builds an
 * account store over a scripted client, refreshes it where live figures matter, then hands the
 * store and a context to a new sheet. The start and cancel callbacks only raise two counters in
 * the fixture, so no recognition is launched.
 */
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "support/AsyncTest.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/InMemoryCredentialStore.h"
#include "support/ScriptedCloudClient.h"
#include "Views/Subtitle/CloudRecognitionPreflightSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The temporary folder is declared first and so destroyed last, after the ConfigStore that was
// pointed at it.
class CloudPreflightSheetTest : public ::testing::Test
{
protected:
    CloudPreflightSheetTest()
    {
        // Credentials stay in memory and files go to the temporary folder, which keeps the tests
        // apart from the user's own settings.
        ConfigStore::Options options;
        options.folder = m_dir.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
        config = std::make_unique<ConfigStore>(std::move(options));
        // The cloud settings are read, changed and set back whole, so the other fields keep their
        // values. The key has to match the one under which the tests file accounts in the client.
        CloudConfig cloud = config->cloud();
        cloud.apiKey = QStringLiteral("key-1");
        config->setCloud(cloud);
    }
    // Only the recharge address varies between tests; the other two optional arguments stay empty.
    // The store gets a plain pointer to the fixture's client.
    std::unique_ptr<CloudAccountStore> makeStore(std::optional<QUrl> recharge = {})
    {
        return std::make_unique<CloudAccountStore>(&client, std::nullopt, std::move(recharge), std::nullopt, true);
    }
    // The sheet receives plain pointers to the store and the config, and its callbacks capture the
    // fixture. Tests create the store before the sheet, so the sheet is destroyed first.
    std::unique_ptr<CloudRecognitionPreflightSheet> makeSheet(const CloudPreflightContext &context,
                                                              CloudAccountStore *store)
    {
        return std::make_unique<CloudRecognitionPreflightSheet>(
            context, store, config.get(), [this] { ++starts; }, [this] { ++cancels; });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ConfigStore> config;
    ScriptedCloudClient client;
    int starts = 0;
    int cancels = 0;
};

TEST_F(CloudPreflightSheetTest, LiveFiguresDecideWhetherTheRunCanStart)
{
    struct Case {
        const char *name;
        qint64 rate;              // price list rate; 0 = none loaded
        std::optional<qint64> balance; // loaded account; none = no account
        qint64 durationMs;
        // Balance handed over with the context. It decides when no account is loaded: two minutes
        // at 10 points cost 20, more than the 5 given here.
        std::optional<qint64> contextBalance;
        bool consentNeeded;
        std::optional<qint64> estimate;
        bool affordable;
    };
    // Started minutes are billed whole: 60,001 ms counts as 2 minutes, so 20 points against a
    // balance of 19 is too much. Without a duration or a price there is no estimate, and the run
    // counts as affordable even at balance 0.
    const std::vector<Case> cases = {
        {"one minute exactly", 10, 10, 60'000, std::nullopt, false, 10, true},
        {"a millisecond over", 10, 19, 60'001, std::nullopt, false, 20, false},
        {"one millisecond is a minute", 10, 10, 1, std::nullopt, false, 10, true},
        {"no duration, no estimate", 10, 0, 0, std::nullopt, false, std::nullopt, true},
        {"snapshot balance tested", 10, std::nullopt, 120'000, 5, false, 20, false},
        {"no price list", 0, 3, 600'000, std::nullopt, false, std::nullopt, true},
        {"consent needed", 10, 100, 60'000, std::nullopt, true, 10, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CloudPricing pricing;
        // A rate of 0 is still delivered as an answer; the sheet is expected to show no estimate
        // for it, not a price of 0.
        pricing.billing.pointsPerMinute = c.rate;
        client.pricingAnswer = pricing;
        if (c.balance) {
            CloudAccount account;
            account.availablePoints = *c.balance;
            client.accounts.insert(QStringLiteral("key-1"), account);
        } else {
            // The client is shared by the cases, so the balance of the case before must be taken
            // out or it would be loaded again.
            client.accounts.remove(QStringLiteral("key-1"));
        }
        auto store = makeStore(QUrl(QStringLiteral("https://pay.invalid")));
        // Loaded before the sheet is built, so the figures are there when it is first shown.
        if (c.rate > 0 || c.balance)
            AsyncTest::run(store->refresh(QStringLiteral("key-1")));
        CloudPreflightContext context;
        context.durationMs = c.durationMs;
        context.availablePoints = c.contextBalance;
        context.requiresPrivacyConsent = c.consentNeeded;
        auto sheet = makeSheet(context, store.get());
        sheet->show();
        EXPECT_EQ(sheet->liveEstimatePoints(), c.estimate);
        EXPECT_EQ(sheet->isAffordable(), c.affordable);
        EXPECT_EQ(sheet->isInsufficientShown(), !c.affordable);
        if (!c.affordable) {
            EXPECT_NE(sheet->rechargeButton(), nullptr);
        }
        // Unticked when shown: the consent is asked for.
        EXPECT_EQ(sheet->privacyCheckBox()->isChecked(), !c.consentNeeded);
        // Both conditions must hold: in the consent case 10 of 100 points is affordable, yet Start
        // stays disabled until the box is ticked.
        EXPECT_EQ(sheet->startButton()->isEnabled(), c.affordable && !c.consentNeeded);
        if (c.consentNeeded) {
            sheet->privacyCheckBox()->setChecked(true);
            EXPECT_TRUE(sheet->startButton()->isEnabled());
            // Taking the tick away must disable Start again, so consent cannot be read just once.
            sheet->privacyCheckBox()->setChecked(false);
            EXPECT_FALSE(sheet->startButton()->isEnabled());
        }
        sheet->reject();
    }
}

TEST_F(CloudPreflightSheetTest, WithoutATermsPageTheNoticeShowsWholeUnderTheWholeConsentLabel)
{
    // The selection is shared by the whole process; it is kept here and put back at the end so
    // later tests do not run in the last language tried.
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    auto store = makeStore(); // no terms page
    ASSERT_FALSE(store->canOpenTerms());
    // Label lengths differ between languages, so a layout that fits one may cut another.
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        // Set before the sheet is made, so that its labels and the text looked up below are in the
        // same language.
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        CloudPreflightContext context;
        context.durationMs = 60'000;
        context.requiresPrivacyConsent = true;
        auto sheet = makeSheet(context, store.get());
        sheet->show();
        // Sizes and positions are compared below, and they are settled only once the window has
        // been laid out and shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        QCheckBox *consent = sheet->privacyCheckBox();
        QLabel *notice = nullptr;
        for (QLabel *label : sheet->findChildren<QLabel *>())
            if (label->text() == L10n::text(L10nKeys::Cloud::privacyUnavailable))
                notice = label;
        ASSERT_NE(notice, nullptr);
        EXPECT_GE(consent->width(), consent->sizeHint().width()) << "the consent label is cut";
        EXPECT_FALSE(consent->geometry().intersects(notice->geometry())) << "the notice runs over the consent";
        EXPECT_LE(notice->geometry().right(), notice->parentWidget()->contentsRect().right());
        // A wrapped text needs more height as it gets narrower, so the height is checked against
        // the width the label really got.
        EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
        sheet->reject();
    }
    LocalizationStore::shared().setSelection(before);
}

TEST_F(CloudPreflightSheetTest, StartCancelAndReturn)
{
    // The store is not refreshed here, so the figures come from the context alone.
    auto store = makeStore();
    CloudPreflightContext context;
    // 3,723,500 ms is 3600 + 120 + 3.5 seconds; the half second is dropped, giving 1:02:03.
    context.durationMs = 3'723'500;
    context.estimatePoints = 630;
    context.availablePoints = 1234567;
    auto sheet = makeSheet(context, store.get());
    sheet->show();
    // A row reads as a label, an equals sign and a value; this takes all that follows the first
    // sign.
    EXPECT_EQ(sheet->shownRows().at(1).section(QLatin1Char('='), 1), QStringLiteral("1:02:03"));
    EXPECT_TRUE(sheet->shownRows().last().contains(QStringLiteral("1234567"))) << "no grouping";
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(cancels, 0);

    // The counters carry over from the first sheet, so an unchanged count of 1 shows that the
    // second sheet did not start.
    context.requiresPrivacyConsent = true;
    auto second = makeSheet(context, store.get());
    second->show();
    QTest::keyClick(second.get(), Qt::Key_Return);
    EXPECT_EQ(starts, 1) << "Return starts only while Start is enabled";
    second->cancelButton()->click();
    EXPECT_EQ(cancels, 1);
}

// Start pays for a run: the Return held down from whatever opened the sheet
// must not answer it. Only a new press starts; the repeats come as X11 sends
// them, flagged, or now and then as an unflagged press of the time of the
// release just before it.
TEST_F(CloudPreflightSheetTest, OnlyAFreshReturnStarts)
{
    auto store = makeStore();
    CloudPreflightContext context;
    context.durationMs = 60'000;
    context.estimatePoints = 10;
    context.availablePoints = 1000;
    auto sheet = makeSheet(context, store.get());
    sheet->show();
    // With Start disabled, the zero count expected below would prove nothing.
    ASSERT_TRUE(sheet->startButton()->isEnabled());
    // Events are built by hand because the repeat flag and the timestamp must be chosen.
    // sendEvent() delivers at once, so the counter can be read straight after.
    const auto send = [&](QEvent::Type type, bool flagged, quint64 time) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QString(), flagged);
        event.setTimestamp(time);
        QApplication::sendEvent(sheet.get(), &event);
    };
    // The last pair carries no repeat flag; only the equal times, 1066 and 1066, give it away.
    const struct {
        bool flagged;
        quint64 releasedAt; // 0: no release before the press
        quint64 pressedAt;
    } repeats[] = {{true, 0, 0}, {true, 1033, 1033}, {false, 1066, 1066}};
    for (const auto &r : repeats) {
        if (r.releasedAt)
            send(QEvent::KeyRelease, r.flagged, r.releasedAt);
        send(QEvent::KeyPress, r.flagged, r.pressedAt);
    }
    EXPECT_EQ(starts, 0) << "a repeat of a press made elsewhere is no answer";
    // The key is now really let go, and the unflagged press comes 400 ms after the release, so it
    // counts as an answer.
    send(QEvent::KeyRelease, false, 1100);
    send(QEvent::KeyPress, false, 1500);
    EXPECT_EQ(starts, 1);
}

} // namespace
