/*
 * Checks the text that storage errors show and how references to stored audio compare. The fixture
 * publishes a small message table into the process-wide localization snapshot before each test,
 * and the errors then look up their templates there when asked for a description. The snapshot is
 * shared, so the fixture empties it again afterwards.
 */
#include "Localization/L10nRuntimeSnapshot.h"
#include "Services/Storage/AudioObjectRef.h"
#include "Services/Storage/StorageError.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

class StorageErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QHash<QString, L10nEntry> table;
        // Templates ending in a bare %@ take an optional detail, wrapped first by the detailSuffix
        // entry. "refused" becomes " (refused)" and gives "Network failed (refused)", while an
        // empty detail adds nothing, not even brackets.
        const std::pair<const char *, const char *> texts[] = {
            {"storage.kind.aliyunOSS", "Aliyun OSS"},
            {"storageError.incompleteConfiguration", "%@ settings are incomplete."},
            {"storageError.unauthorized", "Access denied%@"},
            {"storageError.detailSuffix", " (%@)"},
            {"storageError.bucketNotFound", "No bucket \"%@\"."},
            {"storageError.network", "Network failed%@"},
            {"storageError.requestFailed", "HTTP %ld: %@"},
            {"storageError.invalidEndpoint", "Bad endpoint %@"},
            {"storageError.fileReadFailed", "Cannot read: %@"},
        };
        for (const auto &[key, text] : texts)
            table.insert(QString::fromLatin1(key), L10nEntry::text(QString::fromUtf8(text)));
        L10nRuntimeSnapshot::shared().publish(table, QLocale::c());
    }
    // An empty table replaces the test texts, so that tests running later in the same process
    // don't read them.
    void TearDown() override { L10nRuntimeSnapshot::shared().publish({}, QLocale::c()); }
};

TEST_F(StorageErrorTest, MessagesFormatTheirPayloads)
{
    const struct {
        StorageError error;
        const char *message;
    } cases[] = {
        {StorageError::incompleteConfiguration(StorageKind::aliyunOSS), "Aliyun OSS settings are incomplete."},
        {StorageError::unauthorized(QString()), "Access denied"},
        {StorageError::unauthorized(QStringLiteral("SignatureDoesNotMatch")), "Access denied (SignatureDoesNotMatch)"},
        {StorageError::bucketNotFound(QStringLiteral("b")), "No bucket \"b\"."},
        {StorageError::network(QStringLiteral("refused")), "Network failed (refused)"},
        {StorageError::requestFailed(500, QStringLiteral("x")), "HTTP 500: x"},
        {StorageError::invalidEndpoint(QStringLiteral("a b.example")), "Bad endpoint a b.example"},
        {StorageError::fileReadFailed(QStringLiteral("gone")), "Cannot read: gone"},
        // A key no pack has reads as itself.
        {StorageError::presignFailed(QString()), "storageError.presignFailed"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.message));
}

TEST_F(StorageErrorTest, ObjectReferencesCompareEveryField)
{
    const AudioObjectRef a{QUrl(QStringLiteral("https://h/k")), QDateTime::fromSecsSinceEpoch(1), QStringLiteral("k"),
                           StorageKind::aliyunOSS};
    AudioObjectRef b = a;
    EXPECT_EQ(a, b);
    // Only the kind differs from the copy now, so the inequality below can come from no other
    // field.
    b.kind = StorageKind::volcengineTOS;
    EXPECT_NE(a, b);
}

} // namespace
