/*
 * Runs the usage sheet on a real CloudAccountStore and ConfigStore, with only the cloud client
 * scripted. Showing the sheet makes the store ask the client for recent tasks with the key from
 * the config, and the sheet then draws the store's loading flag, rows or error. The key and
 * client.usageAnswer therefore have to be in place before openSheet(), and loading has to end
 * before rows or errors are checked. The last test reaches the same sheet through the settings
 * section.
 */
#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/InMemoryCredentialStore.h"
#include "support/ScriptedCloudClient.h"
#include "Views/Config/CloudAccountSection.h"
#include "Views/Subtitle/CloudUsageSheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Content = CloudUsageSheet::Content;

// Tests vary the id, status and charge; the duration is fixed at 61,000 ms, which the sheet shows
// as 0:01:01. A charge of nullopt is drawn as a dash.
CloudUsageTask row(const QString &id, CloudTaskStatus status, std::optional<qint64> charged)
{
    CloudUsageTask task;
    task.taskId = id;
    task.status = status;
    task.chargedPoints = charged;
    task.durationMs = 61'000;
    task.createdAt = QStringLiteral("2024-05-01T08:30:00Z");
    return task;
}

class CloudUsageSheetTest : public ::testing::Test
{
protected:
    CloudUsageSheetTest()
    {
        ConfigStore::Options options;
        options.folder = m_dir.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
        config = std::make_unique<ConfigStore>(std::move(options));
        // The spaces around the key matter: the first test expects the client to receive it as
        // key-1.
        setKey(QStringLiteral(" key-1 "));
        store = std::make_unique<CloudAccountStore>(&client, std::nullopt, std::nullopt, std::nullopt, true);
    }
    // Copies the cloud section, changes the key and writes it back, so the other cloud settings
    // keep their values.
    void setKey(const QString &key)
    {
        CloudConfig cloud = config->cloud();
        cloud.apiKey = key;
        config->setCloud(cloud);
    }
    // The sheet gets raw pointers to the fixture's store and config, so it has to be destroyed
    // before them; as a local of the test body it is.
    std::unique_ptr<CloudUsageSheet> openSheet()
    {
        auto sheet = std::make_unique<CloudUsageSheet>(store.get(), config.get());
        sheet->show();
        return sheet;
    }
    // Runs the event loop until the store stops loading, for at most ten seconds. A timeout ends
    // only this helper; the test body carries on with its own checks.
    void waitUntilLoaded()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !store->isLoadingRecentTasks(); }, 10000));
    }

    // Declaration order matters: members are destroyed in reverse, so the store goes before the
    // client it points to, and the config before its folder.
    QTemporaryDir m_dir;
    std::unique_ptr<ConfigStore> config;
    ScriptedCloudClient client;
    std::unique_ptr<CloudAccountStore> store;
};

TEST_F(CloudUsageSheetTest, LoadsTwentyRowsWhenShownAndDrawsWhatTheStoreHolds)
{
    // Holds the answer back so that the loading state can be checked before releaseTasks() lets it
    // through.
    client.holdTasks = true;
    client.usageAnswer = QList<CloudUsageTask>{row(QStringLiteral("task-a"), CloudTaskStatus::succeeded, 20),
                                               row(QStringLiteral("task-b"), CloudTaskStatus::canceling, std::nullopt)};
    auto sheet = openSheet();
    // The key goes to the store as stored; the store trims it.
    EXPECT_EQ(client.calls, QStringList{QStringLiteral("tasks key-1 20")});
    EXPECT_EQ(sheet->content(), Content::loading);
    EXPECT_TRUE(sheet->isHeaderSpinning());
    EXPECT_FALSE(sheet->footerRetryButton()->isEnabled());

    client.releaseTasks();
    waitUntilLoaded();
    EXPECT_EQ(sheet->content(), Content::rows);
    EXPECT_FALSE(sheet->isHeaderSpinning());
    EXPECT_TRUE(sheet->footerRetryButton()->isEnabled());
    ASSERT_EQ(sheet->rows().size(), 2);
    QWidget *first = sheet->rows().at(0);
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("usageTaskId"))->text(),
              L10n::text(L10nKeys::Cloud::usageTaskId, {QStringLiteral("task-a")}));
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("usageDuration"))->text(), QStringLiteral("0:01:01"));
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("usageStatus"))->text(),
              L10n::text(L10nKeys::Cloud::usageSucceeded));
    EXPECT_EQ(sheet->rows().at(1)->findChild<QLabel *>(QStringLiteral("usageCharged"))->text(), QStringLiteral("—"));
    EXPECT_EQ(sheet->rows().at(1)->findChild<QLabel *>(QStringLiteral("usageNote")), nullptr);
}

TEST_F(CloudUsageSheetTest, FailuresFillTheAreaWithoutRowsAndTheFooterWithThem)
{
    client.usageAnswer = CloudAPIError::make(42901, QStringLiteral("<b>slow down</b>"));
    auto sheet = openSheet();
    waitUntilLoaded();
    ASSERT_TRUE(store->recentTasksError());
    EXPECT_EQ(sheet->content(), Content::error);
    EXPECT_EQ(sheet->errorStateText(), *store->recentTasksError());
    EXPECT_FALSE(sheet->errorStateText().contains(QStringLiteral("slow down"))) << "the kind speaks, not the server";
    EXPECT_TRUE(sheet->footerError().isEmpty());

    // Retry from the error state brings rows.
    client.usageAnswer = QList<CloudUsageTask>{row(QStringLiteral("task-a"), CloudTaskStatus::failed, 0)};
    sheet->errorRetryButton()->click();
    waitUntilLoaded();
    EXPECT_EQ(sheet->content(), Content::rows);
    EXPECT_TRUE(sheet->footerError().isEmpty());

    // A failed reload keeps the rows and reports in the footer.
    client.usageAnswer = CloudAPIError::make(50201, std::nullopt);
    sheet->footerRetryButton()->click();
    waitUntilLoaded();
    EXPECT_EQ(sheet->content(), Content::rows);
    EXPECT_EQ(sheet->rows().size(), 1);
    EXPECT_EQ(sheet->footerError(), *store->recentTasksError());
    EXPECT_EQ(client.calls.size(), 3);
}

TEST_F(CloudUsageSheetTest, BlankKeySendsNothingAndReturnCloses)
{
    // Trimmed, nothing is left of this key, so no request goes out and the sheet shows its empty
    // state.
    setKey(QStringLiteral("  \n"));
    auto sheet = openSheet();
    EXPECT_TRUE(client.calls.isEmpty());
    EXPECT_EQ(sheet->content(), Content::empty);
    EXPECT_FALSE(sheet->isHeaderSpinning());

    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
}

TEST_F(CloudUsageSheetTest, SettingsSectionOffersTheUsageOnlyWithAKey)
{
    setKey(QString());
    CloudAccountSection section(config.get(), store.get());
    ASSERT_NE(section.usageButton(), nullptr);
    EXPECT_FALSE(section.usageButton()->isEnabled());
    // Called directly because a click on a disabled button does nothing; without a key openUsage()
    // itself must open no sheet.
    section.openUsage();
    EXPECT_EQ(section.usageSheet(), nullptr);

    // The section already exists, so this also checks that its button follows a change in the
    // config.
    setKey(QStringLiteral("key-1"));
    EXPECT_TRUE(section.usageButton()->isEnabled());
    section.usageButton()->click();
    ASSERT_NE(section.usageSheet(), nullptr);
    waitUntilLoaded();
    // Only task requests are compared, so other calls the section may cause do not matter.
    EXPECT_EQ(client.calls.filter(QStringLiteral("tasks")), QStringList{QStringLiteral("tasks key-1 20")});
    section.usageSheet()->accept();
}

} // namespace
