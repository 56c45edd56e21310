// The storage section, the API key section and the setup guide window, saved
// as PNG files into KADREL_SCREENSHOT_DIR for a person to look at. Run under
// Xvfb (scripts/run.sh shows how); skipped when the folder is not set.
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Config/ApiConfigSection.h"
#include "Views/Config/RecognitionGuideSection.h"
#include "Views/Config/StorageSettingsSection.h"
#include "Views/Config/VolcengineGuideView.h"
#include "Views/Shared/SettingsForm.h"
#include "support/InMemoryCredentialStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// Takes two pictures: a form with the guide, API key and storage sections on one store, and the
// guide window by itself.
TEST(DoubaoSetupScreenshot, SectionsAndGuideWindow)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    // The language is shared by the whole test program. It is fixed to English for the pictures
    // and put back at the end.
    const auto before = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));

    QTemporaryDir dir;
    ConfigStore::Options options;
    options.folder = dir.path();
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    ConfigStore store(std::move(options));
    // The bucket and the API key are left empty on purpose of the picture: the guide status then
    // lists both as missing, and the two sections show their hints.
    StorageSettings storage;
    storage.tos.accessKeyId = QStringLiteral("AKLTexample");
    storage.tos.secretAccessKey = QStringLiteral("secret");
    storage.tos.region = QStringLiteral("cn-beijing");
    store.setStorage(storage);

    // Declared after the store, so the form goes first and its sections never outlive the store
    // they point to.
    SettingsForm form;
    form.resize(720, 900);
    // The empty callback is enough because the button that opens the guide is not clicked here.
    form.addWidget(new RecognitionGuideSection(&store, {}));
    form.addWidget(new ApiConfigSection(&store, true));
    auto *storageSection = new StorageSettingsSection(&store, true);
    form.addWidget(storageSection);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The advanced part starts collapsed; this click opens it so that the picture includes it.
    QTest::mouseClick(storageSection->advancedToggle(), Qt::LeftButton);
    // save() returns false when the file cannot be written, which fails the test.
    EXPECT_TRUE(form.grab().save(QDir(directory).filePath(QStringLiteral("doubao-settings-sections.png"))));

    VolcengineGuideView guide;
    guide.resize(1000, 780);
    guide.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&guide));
    EXPECT_TRUE(guide.grab().save(QDir(directory).filePath(QStringLiteral("volcengine-guide-window.png"))));
    LocalizationStore::shared().setSelection(before);
}
