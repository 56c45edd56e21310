/*
 * Tests the API key and storage sections by typing and clicking in them and then reading
 * ConfigStore. Edits are written through at once, and changes made in the store come back to the
 * sections bound to it, which the tests check with two sections on one store. The second
 * constructor argument decides whether a section may show its hint about missing values. The
 * sections are never shown on screen, so visibility is asked relative to the section with
 * isVisibleTo.
 */
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/Components/NumericLineEdit.h"
#include "DesignSystem/Components/RepeatStepButton.h"
#include "DesignSystem/Components/SingleLineTextField.h"
#include "Stores/Config/ConfigStore.h"
#include "support/InMemoryCredentialStore.h"
#include "Views/Config/ApiConfigSection.h"
#include "Views/Config/StorageSettingsSection.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

class DoubaoSettingsSectionsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in order of declaration, and makeStore() reads
    // the path of dir.
    std::unique_ptr<ConfigStore> store = makeStore();

    std::unique_ptr<ConfigStore> makeStore()
    {
        ConfigStore::Options options;
        options.folder = dir.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        return std::make_unique<ConfigStore>(std::move(options));
    }
    // Replaces the whole text, so a test can type into the same field repeatedly. An empty text
    // just clears the field.
    static void type(AppTextField *field, const QString &text)
    {
        QLineEdit *editor = field->lineEditor();
        editor->selectAll();
        editor->del();
        QTest::keyClicks(editor, text);
    }
};

TEST_F(DoubaoSettingsSectionsTest, ApiKeyIsWrittenAsTypedWithAHintWhileBlank)
{
    APIConfig initial;
    // Set up front to show that editing the key changes apiKey alone and leaves the other fields
    // of APIConfig as they were.
    initial.apiKeyValid = true;
    store->setAPIConfig(initial);
    ApiConfigSection section(store.get(), true);
    // Shares the store but has its hint turned off, so it must follow the key typed in the other
    // section and still stay without a hint.
    ApiConfigSection quiet(store.get(), false);
    EXPECT_EQ(section.keyField()->kind(), AppTextField::Kind::secure);
    EXPECT_EQ(section.keyField()->lineEditor()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(section.missingHint()->isVisibleTo(&section));

    type(section.keyField(), QStringLiteral("  "));
    EXPECT_EQ(store->apiConfig().apiKey, QStringLiteral("  "));
    // Blanks are stored as typed but do not count as a key, so the hint stays.
    EXPECT_TRUE(section.missingHint()->isVisibleTo(&section));

    type(section.keyField(), QStringLiteral(" k1"));
    EXPECT_EQ(store->apiConfig().apiKey, QStringLiteral(" k1"));
    EXPECT_TRUE(store->apiConfig().apiKeyValid);
    EXPECT_FALSE(section.missingHint()->isVisibleTo(&section));
    EXPECT_EQ(quiet.keyField()->text(), QStringLiteral(" k1"));

    type(section.keyField(), QString());
    EXPECT_TRUE(section.missingHint()->isVisibleTo(&section));
    EXPECT_FALSE(quiet.missingHint()->isVisibleTo(&quiet));
}

TEST_F(DoubaoSettingsSectionsTest, StorageRowsFollowTheChosenServiceAndWriteThrough)
{
    StorageSettingsSection section(store.get(), true);
    EXPECT_EQ(section.kindSegment(StorageKind::volcengineTOS)->buttonStyle(), AppButtonStyle::primary());
    // This service has five fields, but only four names appear in the hint below; the fifth is
    // optional.
    ASSERT_EQ(section.visibleFields().size(), 5);
    for (AppTextField *field : section.visibleFields())
        EXPECT_TRUE(field->parentWidget()->isVisibleTo(&section));
    EXPECT_EQ(section.visibleFields()[1]->kind(), AppTextField::Kind::secure);
    ASSERT_TRUE(section.missingHint()->isVisibleTo(&section));
    for (const char *name : {"AccessKeyId", "SecretAccessKey", "Region", "Bucket"})
        EXPECT_TRUE(section.missingHint()->text().contains(QLatin1String(name))) << name;

    type(section.visibleFields()[0], QStringLiteral("tos-id"));
    EXPECT_EQ(store->storage().tos.accessKeyId, QStringLiteral("tos-id"));

    QTest::mouseClick(section.kindSegment(StorageKind::aliyunOSS), Qt::LeftButton);
    EXPECT_EQ(store->storage().kind, StorageKind::aliyunOSS);
    const auto oss = section.visibleFields();
    ASSERT_EQ(oss.size(), 4);
    // The id typed for the first service must not show up here, because each service keeps its own
    // values.
    EXPECT_TRUE(oss[0]->text().isEmpty());
    EXPECT_FALSE(section.visibleFields().contains(nullptr));
    EXPECT_TRUE(section.missingHint()->text().contains(QLatin1String("AccessKeySecret")));
    type(oss[1], QStringLiteral("s3"));
    EXPECT_EQ(store->storage().oss.accessKeySecret, QStringLiteral("s3"));

    // Switching back must bring the earlier id back from the store.
    QTest::mouseClick(section.kindSegment(StorageKind::volcengineTOS), Qt::LeftButton);
    const auto tos = section.visibleFields();
    EXPECT_EQ(tos[0]->text(), QStringLiteral("tos-id"));
    type(tos[1], QStringLiteral("secret"));
    // Unlike the API key, where blanks count as missing.
    type(tos[2], QStringLiteral(" ")); // a blank counts as filled
    type(tos[3], QStringLiteral("bucket"));
    // The fifth field is still empty, and the hint goes away all the same.
    EXPECT_FALSE(section.missingHint()->isVisibleTo(&section));
    EXPECT_EQ(store->storage().oss.accessKeySecret, QStringLiteral("s3"));
    StorageSettingsSection quiet(store.get(), false);
    // Resets the storage from outside the sections: the hint must return in one and stay hidden in
    // the other.
    store->setStorage(StorageSettings{});
    EXPECT_FALSE(quiet.missingHint()->isVisibleTo(&quiet));
    EXPECT_TRUE(section.missingHint()->isVisibleTo(&section));
}

TEST_F(DoubaoSettingsSectionsTest, PresignLifetimeIsClampedWhenCommittedOrStepped)
{
    StorageSettingsSection section(store.get(), true);
    EXPECT_FALSE(section.advancedContent()->isVisibleTo(&section));
    QTest::mouseClick(section.advancedToggle(), Qt::LeftButton);
    EXPECT_TRUE(section.advancedContent()->isVisibleTo(&section));
    EXPECT_EQ(section.presignField()->value(), 3600);

    QTest::mouseClick(section.presignField()->plusButton(), Qt::LeftButton);
    // One step adds 60 to the default: 3600 becomes 3660.
    EXPECT_EQ(store->storage().presignExpirySeconds, 3660);

    // The limits are 300 and 86400: 10 is raised to 300 and 100000 is lowered to 86400. An empty
    // field keeps the last stored value, so the final case depends on the 7200 stored just before
    // it and must stay after it.
    const struct {
        const char *typed;
        qint64 stored;
    } cases[] = {{"10", 300}, {"100000", 86400}, {"7200", 7200}, {"", 7200}};
    for (const auto &c : cases) {
        QLineEdit *editor = section.presignField()->editor();
        editor->setFocus();
        editor->selectAll();
        editor->del();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        // Return commits the typed text; the value in the store is compared only after that.
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(store->storage().presignExpirySeconds, c.stored) << c.typed;
    }
}

} // namespace
