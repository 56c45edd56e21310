/*
 * Tests how the guide section derives its list of missing items from the API key and the chosen
 * storage service, and how its status text and open button behave. One section stays bound to the
 * store while the cases change the settings, so it has to follow the store by itself.
 */
#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/API.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Stores/Config/ConfigStore.h"
#include "support/InMemoryCredentialStore.h"
#include "Views/Config/RecognitionGuideSection.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(RecognitionGuideSectionTest, StatusNamesWhatTheDoubaoPathStillNeeds)
{
    QTemporaryDir dir;
    ConfigStore::Options options;
    options.folder = dir.path();
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    ConfigStore store(std::move(options));
    // Declared before the section, whose callback refers to it.
    QStringList opened;
    RecognitionGuideSection section(&store, [&](const QString &id) { opened.append(id); });

    const QString keyName = L10n::text(L10nKeys::API::fieldKey);
    // The order in missing counts: the key first, then the storage fields. In the second case the
    // id and region are filled, leaving SecretAccessKey and Bucket. Blanks count as missing for
    // the API key but as filled for storage, hence the empty list in the last case.
    const struct {
        QString apiKey;
        StorageKind kind;
        TOSConfig tos;
        QStringList missing;
    } cases[] = {
        {QStringLiteral(" \n "), StorageKind::aliyunOSS, {},
         {keyName, QStringLiteral("AccessKeyId"), QStringLiteral("AccessKeySecret"), QStringLiteral("Region"),
          QStringLiteral("Bucket")}},
        {QStringLiteral("k"), StorageKind::volcengineTOS, {QStringLiteral("id"), {}, QStringLiteral("r"), {}, {}},
         {QStringLiteral("SecretAccessKey"), QStringLiteral("Bucket")}},
        {QStringLiteral("k"), StorageKind::volcengineTOS, {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), {}}, {}},
    };
    for (const auto &c : cases) {
        APIConfig api;
        api.apiKey = c.apiKey;
        store.setAPIConfig(api);
        StorageSettings storage;
        storage.kind = c.kind;
        // The first case chooses the other service, so this value plays no part there and the
        // empty OSS fields are listed.
        storage.tos = c.tos;
        store.setStorage(storage);
        EXPECT_EQ(section.missingItems(), c.missing);
        EXPECT_EQ(section.statusLabel()->text(),
                  c.missing.isEmpty() ? L10n::text(L10nKeys::Recognition::guideConfigured)
                                      : L10n::text(L10nKeys::Recognition::guideMissing, {L10n::list(c.missing)}));
    }

    QTest::mouseClick(section.openButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{AuxiliaryWindow::volcengineGuideId});
}

} // namespace
