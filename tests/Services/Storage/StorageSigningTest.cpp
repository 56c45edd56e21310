/*
 * Checks the helpers that prepare and interpret signed storage requests: percent-encoding,
 * digests, error mapping, date stamps and input validation, and then the signer itself. The signer
 * is run stage by stage against reference files, each stage feeding the next, from canonical
 * request to string to sign to authorization header. The unreadable-file test also changes the
 * shared language selection and has to put it back.
 */
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Services/Storage/StorageSupport.h"
#include "Services/Storage/V4RequestSigner.h"
#include "Services/Subtitle/RecognitionErrorText.h"
#include "support/PublishedTextsGuard.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <gtest/gtest.h>

namespace {

TEST(StorageSupportTest, PercentEncodingKeepsOnlyUnreservedBytes)
{
    // A slash is encoded in a single value but kept by encodePath, where it separates the parts of
    // an object key.
    EXPECT_EQ(StorageSupport::rfc3986(QStringLiteral("a b/c~")), QStringLiteral("a%20b%2Fc~"));
    EXPECT_EQ(StorageSupport::encodePath(QStringLiteral("audios/a b.mp3")), QStringLiteral("audios/a%20b.mp3"));
    // Encoding works on UTF-8 bytes, not characters: this one letter becomes the two bytes C3 A9.
    EXPECT_EQ(StorageSupport::rfc3986(QStringLiteral("\u00e9")), QStringLiteral("%C3%A9"));
    EXPECT_EQ(StorageSupport::rfc3986(QStringLiteral("ab+/=")), QStringLiteral("ab%2B%2F%3D"));
}

TEST(StorageSupportTest, DigestsOfTextAndOfFilesReadInChunks)
{
    // The SHA-256 digest of empty input, which a null QString must give as well.
    const QString empty = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(StorageSupport::sha256Hex(QString()), empty);

    QTemporaryDir dir;
    // With chunks of 4 bytes these sizes cover an empty file, exactly one chunk, one chunk plus a
    // byte, and two chunks plus a byte.
    const struct {
        qint64 size;
    } cases[] = {{0}, {4}, {5}, {9}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::number(c.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray bytes(c.size, 'x');
        file.write(bytes);
        // Closing flushes the buffered bytes; hashing by path before that could read a shorter
        // file.
        file.close();
        EXPECT_EQ(StorageSupport::sha256HexOfFile(path, 4), StorageSupport::sha256Hex(bytes)) << c.size;
    }
}

// A file that cannot be hashed fails with the system's own error, and the cloud
// run's line for it names that error once, after its own words.
TEST(StorageSupportTest, UnreadableFileFailsWithTheSystemsErrorNamedOnce)
{
    QTemporaryDir dir;
    // The first path is never created. The second is the temporary directory itself, which exists
    // but cannot be read as a file.
    const struct {
        const char *name;
        QString path;
        int error;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing")), ENOENT},
        {"folder", dir.path(), EISDIR},
    };
    const PublishedTextsGuard texts;
    const auto selection = LocalizationStore::shared().selection();
    // The expected line below is English, so the language is fixed for this test.
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    // Runs even when an assertion leaves the test early. Locals are destroyed in reverse order, so
    // the selection is put back before the texts guard ends.
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(selection); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The exception is kept because it is used twice: rethrown to check its code, then
        // described for the log line.
        std::exception_ptr failure;
        try {
            StorageSupport::sha256HexOfFile(c.path, 4);
        } catch (...) {
            failure = std::current_exception();
        }
        // Rethrowing a null exception pointer is undefined behaviour, so the test must stop here
        // if nothing was thrown.
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const std::system_error &error) {
            // Error codes are equal only if both number and category match, so the same number
            // under another category would fail.
            EXPECT_EQ(error.code(), std::error_code(c.error, std::generic_category()));
        } catch (...) {
            ADD_FAILURE() << "not the system's error";
        }
        // The wording of system errors differs between platforms, so it is asked for at run time.
        // Comparing the whole line also catches a message that names the error twice.
        const QString systemText = QString::fromLocal8Bit(std::strerror(c.error));
        EXPECT_EQ(L10nRuntime::text(L10nKeys::SubtitleLog::audioExtractFailed, {RecognitionErrorText::describe(failure)}),
                  QStringLiteral("Audio extraction failed: ") + systemText);
    }
}

TEST(StorageSupportTest, StatusMappingCutsTrimmedExcerpts)
{
    const QString bucket = QStringLiteral("b");
    // Surrounding whitespace is trimmed from the body before it becomes the detail.
    EXPECT_EQ(StorageSupport::mapHTTPError(403, " AccessDenied \n", bucket),
              StorageError::unauthorized(QStringLiteral("AccessDenied")));
    EXPECT_EQ(StorageSupport::mapHTTPError(401, "", bucket), StorageError::unauthorized(QString()));
    // A 404 reports the bucket name and drops the body text.
    EXPECT_EQ(StorageSupport::mapHTTPError(404, "whatever", bucket), StorageError::bucketNotFound(bucket));
    // Of 300 characters the first 200 are kept and an ellipsis marks the cut.
    EXPECT_EQ(StorageSupport::mapHTTPError(500, QByteArray(300, 'z'), bucket),
              StorageError::requestFailed(500, QString(200, QLatin1Char('z')) + QStringLiteral("…")));
    // These bytes are not valid UTF-8, so the detail stays empty instead of showing replacement
    // characters.
    EXPECT_EQ(StorageSupport::mapHTTPError(500, "\xff\xfe", bucket), StorageError::requestFailed(500, QString()));
    // A letter with a combining mark counts once.
    QString accented;
    // Each round adds two UTF-16 units that form one visible letter. 201 letters are one over the
    // limit; the 200 kept ones take 400 units, hence left(400) below. Counting units instead would
    // cut after 100 letters.
    for (int i = 0; i < 201; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_EQ(StorageSupport::mapHTTPError(502, accented.toUtf8(), bucket).detail(), accented.left(400) + QStringLiteral("…"));
}

TEST(StorageSupportTest, DateStampsAreUtcAndEnglish)
{
    // 23:30 in UTC-5 is already the next day in UTC.
    const QDateTime moment(QDate(2026, 12, 16), QTime(23, 30, 5), QTimeZone(-5 * 3600));
    // Adding five hours to 23:30:05 on the 16th gives 04:30:05 on the 17th, so all three stamps
    // must show the later day.
    EXPECT_EQ(StorageSupport::dateStamp(moment), QStringLiteral("20261217"));
    EXPECT_EQ(StorageSupport::amzDate(moment), QStringLiteral("20261217T043005Z"));
    EXPECT_EQ(StorageSupport::rfc1123(moment), QStringLiteral("Thu, 17 Dec 2026 04:30:05 GMT"));
}

TEST(StorageSupportTest, HostNamesAndHeaderValues)
{
    EXPECT_TRUE(StorageSupport::isValidHostName(QStringLiteral("bucket.tos-cn-beijing.volces.com")));
    // Each string breaks the host rule in its own way, among them a fragment, a space, an empty
    // label, a leading hyphen, a port, a path and user information.
    for (const char *bad : {"evil.example#x", "a b.example", "", "x..y", "-a.com", "host:8443", "a/b", "user@host"})
        EXPECT_FALSE(StorageSupport::isValidHostName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(StorageSupport::isHeaderSafe(QStringLiteral("AKID+/=")));
    // A line break inside a value would end the header and start another one, so such a value is
    // refused.
    EXPECT_FALSE(StorageSupport::isHeaderSafe(QStringLiteral("AKID\r\nX-Evil: 1")));
    EXPECT_FALSE(StorageSupport::isHeaderSafe(QStringLiteral("a\tb")));
}

// The published vectors of the same algorithm under its original names.
QString vector(const QString &name)
{
    // The macro has to expand to a string literal, since it is joined to the slash at compile
    // time.
    QFile file(QStringLiteral(KADREL_SIGV4_VECTORS "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Drops one final newline of the file, because the strings the signer builds are compared
    // exactly and end without one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

TEST(V4RequestSignerTest, ReproducesTheReferenceVectors)
{
    // The algorithm name, key prefix, service and scope ending are passed in, which lets the same
    // signer be checked against vectors that use the AWS names.
    const V4RequestSigner signer({QStringLiteral("AWS4-HMAC-SHA256"), QStringLiteral("AWS4"), QStringLiteral("service"),
                                  QStringLiteral("aws4_request")});
    const QString secret = QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
    const QString region = QStringLiteral("us-east-1");
    const QString date = QStringLiteral("20150830T123600Z");
    // This must be the day part of the date above, since the credential scope and the signing key
    // are both tied to it.
    const QString stamp = QStringLiteral("20150830");
    const QString host = QStringLiteral("example.amazonaws.com");
    struct Case {
        QString name;
        QString method;
        QString query;
        V4RequestSigner::Headers headers;
        QString payloadHash;
    };
    // The first case passes value2 before Value1 under the same name. Canonical order compares
    // bytes, and an uppercase V comes before a lowercase v, so Value1 has to move to the front.
    // Headers are listed in lowercase and alphabetical order, as the canonical form needs them.
    const Case cases[] = {
        {QStringLiteral("get-vanilla-query-order-key"), QStringLiteral("GET"),
         V4RequestSigner::canonicalQuery({{QStringLiteral("Param1"), QStringLiteral("value2")},
                                          {QStringLiteral("Param1"), QStringLiteral("Value1")}}),
         {{QStringLiteral("host"), host}, {QStringLiteral("x-amz-date"), date}}, StorageSupport::sha256Hex(QString())},
        {QStringLiteral("post-x-www-form-urlencoded"), QStringLiteral("POST"), QString(),
         {{QStringLiteral("content-type"), QStringLiteral("application/x-www-form-urlencoded")},
          {QStringLiteral("host"), host},
          {QStringLiteral("x-amz-date"), date}},
         StorageSupport::sha256Hex(QStringLiteral("Param1=value1"))},
    };
    for (const Case &c : cases) {
        const QString creq = V4RequestSigner::canonicalRequest(c.method, QStringLiteral("/"), c.query, c.headers,
                                                               c.payloadHash);
        // A file that cannot be opened reads as empty. Stopping here reports that cause instead of
        // three confusing mismatches.
        ASSERT_FALSE(vector(c.name + QStringLiteral(".creq")).isEmpty()) << "vectors not found";
        // Every stage is compared separately, so the first mismatch shows which step went wrong;
        // later stages build on it and would differ too.
        EXPECT_EQ(creq, vector(c.name + QStringLiteral(".creq"))) << c.name.toStdString();
        const QString scope = signer.credentialScope(stamp, region);
        const QString sts = signer.stringToSign(date, scope, creq);
        EXPECT_EQ(sts, vector(c.name + QStringLiteral(".sts"))) << c.name.toStdString();
        const QString authz = signer.authorization(QStringLiteral("AKIDEXAMPLE"), scope,
                                                   V4RequestSigner::signedHeaders(c.headers),
                                                   signer.signature(secret, stamp, region, sts));
        EXPECT_EQ(authz, vector(c.name + QStringLiteral(".authz"))) << c.name.toStdString();
    }
}

} // namespace
