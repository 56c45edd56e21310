/*
 * Checks uploads, signed links and deletions against Aliyun OSS and Volcengine TOS without leaving
 * the machine. A store builds and signs its request for the real host name, but its session
 * connects to a FakeHttpPeer on a loopback port, which records what arrives and plays back queued
 * answers. With the clock fixed, the expected signatures can be worked out here by separate
 * helpers and compared as text. Further tests cover the mapping of failures to StorageError,
 * memory use, resending, cancelling and the factory's choice of service.
 */
#include "Services/Storage/AliyunOSSStorage.h"
#include "Services/Storage/AudioObjectStorageFactory.h"
#include "Services/Storage/StorageSupport.h"
#include "Services/Storage/VolcengineTOSStorage.h"
#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"
#include "support/UploadCancelCheck.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>


#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The dates written out in the expected headers, scopes and strings to sign all stand for this
// moment; change them together.
const QDateTime signingMoment(QDate(2026, 12, 16), QTime(14, 0, 5), QTimeZone::utc());
QDateTime fixedClock() { return signingMoment; }

// Takes the key first, as the signature steps read, while the Qt function wants the message first.
QByteArray hmac(QCryptographicHash::Algorithm algorithm, const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, algorithm);
}

QString sha256(const QByteArray &bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

// The TOS signature worked out here step by step, apart from the signer under test.
QString tosSignature(const QByteArray &secret, const QString &region, const QString &canonicalRequest)
{
    // Four lines are signed: the algorithm, the time, the scope of date, region and service, and
    // the hash of the canonical request.
    const QByteArray stringToSign = "TOS4-HMAC-SHA256\n20261216T140005Z\n20261216/" + region.toUtf8()
                                    + "/tos/request\n" + sha256(canonicalRequest.toUtf8()).toUtf8();
    // Each result is the key of the next step, so the order date, region, service, "request" is
    // part of the signature. The steps pass raw bytes on; only the final result is turned into
    // hex.
    QByteArray key = hmac(QCryptographicHash::Sha256, secret, "20261216");
    key = hmac(QCryptographicHash::Sha256, key, region.toUtf8());
    key = hmac(QCryptographicHash::Sha256, key, "tos");
    key = hmac(QCryptographicHash::Sha256, key, "request");
    return QString::fromLatin1(hmac(QCryptographicHash::Sha256, key, stringToSign).toHex());
}

// One HMAC-SHA1 directly under the secret, given as Base64. It can therefore contain "+", "/" and
// "=", which have to be escaped in a link.
QString ossSignature(const QByteArray &secret, const QByteArray &stringToSign)
{
    return QString::fromLatin1(hmac(QCryptographicHash::Sha1, secret, stringToSign).toBase64());
}

class ObjectStorageTest : public ::testing::Test
{
protected:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Each call makes a new session, so stores built from separate calls share no connection.
    std::shared_ptr<StorageHttpSession> session() { return std::make_shared<StorageHttpSession>(m_peer.port()); }
    OSSConfig ossConfig() const
    {
        return {QStringLiteral("AKID"), QStringLiteral("sec+ret"), QStringLiteral("cn-hangzhou"), QStringLiteral("b")};
    }
    TOSConfig tosConfig() const
    {
        // The last field, endpointOverride, stays empty, so the host is formed from the bucket and
        // the region.
        return {QStringLiteral("AKID"), QStringLiteral("S3cret"), QStringLiteral("cn-beijing"), QStringLiteral("b"), {}};
    }
    // Position of the first header with this name in the order received, ignoring case, or -1 when
    // it is absent.
    static int headerIndex(const FakeHttpPeer::Recorded &request, const QByteArray &name)
    {
        for (int i = 0; i < request.headers.size(); ++i)
            if (request.headers[i].first.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Runs the task to its end and hands back the StorageError it threw, or nullopt when it
    // succeeded. Any result is dropped, and an exception of another type passes through and fails
    // the test.
    template <typename T>
    static std::optional<StorageError> failure(QCoro::Task<T> task)
    {
        try {
            AsyncTest::run(std::move(task));
        } catch (const StorageError &error) {
            return error;
        }
        return std::nullopt;
    }

    QTemporaryDir m_dir;
    // GoogleTest builds a new fixture for each test, so the recorded requests start from index 0
    // every time.
    FakeHttpPeer m_peer;
};

TEST_F(ObjectStorageTest, OssPutPresignAndDeleteAreSignedWithVersionOne)
{
    const QString path = writeFile(QStringLiteral("a.mp3"), "hello");
    AliyunOSSStorage store(ossConfig(), 3600, session(), fixedClock);
    const QString key = QStringLiteral("audios/0123456789abcdef.mp3");

    // No answer is queued, so the peer gives its default one, which has to count as success.
    const AudioObjectRef ref = AsyncTest::run(store.upload(path, key, QStringLiteral("audio/mpeg"), CancellationToken::none()));

    ASSERT_EQ(m_peer.requests().size(), 1);
    const auto &put = m_peer.requests()[0];
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.target, "/audios/0123456789abcdef.mp3");
    // The bucket is part of the host name, so it is missing from the request target but appears as
    // "/b/" in the string to sign.
    EXPECT_EQ(put.header("Host"), "b.oss-cn-hangzhou.aliyuncs.com");
    EXPECT_EQ(put.header("Content-Type"), "audio/mpeg");
    EXPECT_EQ(put.header("Date"), "Wed, 16 Dec 2026 14:00:05 GMT");
    // The lines signed are the method, an empty Content-MD5, the content type, the date and the
    // resource. The type and date must be the very values sent as headers, or the service would
    // work out another signature.
    EXPECT_EQ(QString::fromLatin1(put.header("Authorization")),
              QStringLiteral("OSS AKID:")
                  + ossSignature("sec+ret", "PUT\n\naudio/mpeg\nWed, 16 Dec 2026 14:00:05 GMT\n/b/" + key.toUtf8()));
    EXPECT_LT(headerIndex(put, "Content-Type"), headerIndex(put, "Date"));
    EXPECT_LT(headerIndex(put, "Date"), headerIndex(put, "Authorization"));
    EXPECT_EQ(put.body, "hello");

    // The link carries the absolute second at which it expires, here 1797429605 + 3600 =
    // 1797433205. In the string to sign it takes the place of the date.
    const qint64 expires = signingMoment.toSecsSinceEpoch() + 3600;
    const QString signature = ossSignature("sec+ret", "GET\n\n\n" + QByteArray::number(expires) + "\n/b/" + key.toUtf8());
    // The signature is escaped because a bare "+" in a query can be read as a space.
    EXPECT_EQ(ref.url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://b.oss-cn-hangzhou.aliyuncs.com/") + key + QStringLiteral("?OSSAccessKeyId=AKID&Expires=")
                  + QString::number(expires) + QStringLiteral("&Signature=") + StorageSupport::rfc3986(signature));
    // The URL was checked above and is simply repeated here; this compares the expiry time, the
    // key and the service.
    EXPECT_EQ(ref, (AudioObjectRef{ref.url, signingMoment.addSecs(3600), key, StorageKind::aliyunOSS}));

    // A key with a space: escaped in the path, as typed in the string to sign; 204 is success.
    m_peer.enqueue({204, {}, {}});
    AsyncTest::run(store.deleteObject(QStringLiteral("audios/a b.mp3")));
    const auto &removal = m_peer.requests()[1];
    EXPECT_EQ(removal.method, "DELETE");
    EXPECT_EQ(removal.target, "/audios/a%20b.mp3");
    // Without a body there is no content type, and its line in the string to sign stays empty.
    EXPECT_FALSE(removal.hasHeader("Content-Type"));
    EXPECT_EQ(QString::fromLatin1(removal.header("Authorization")),
              QStringLiteral("OSS AKID:")
                  + ossSignature("sec+ret", "DELETE\n\n\nWed, 16 Dec 2026 14:00:05 GMT\n/b/audios/a b.mp3"));
}

TEST_F(ObjectStorageTest, TosPutPresignAndDeleteAreSignedWithTos4)
{
    const QString path = writeFile(QStringLiteral("a.mp3"), "hello");
    VolcengineTOSStorage store(tosConfig(), 300, session(), fixedClock);
    const QString key = QStringLiteral("audios/k.mp3");
    const QString host = QStringLiteral("b.tos-cn-beijing.volces.com");

    const AudioObjectRef ref = AsyncTest::run(store.upload(path, key, QStringLiteral("audio/mpeg"), CancellationToken::none()));

    ASSERT_EQ(m_peer.requests().size(), 1);
    const auto &put = m_peer.requests()[0];
    // TOS receives the hash of the body as a header and also signs it, so the hash must be known
    // before the first body byte is sent.
    const QString bodyHash = sha256("hello");
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.target, "/audios/k.mp3");
    EXPECT_EQ(put.header("Host"), host.toUtf8());
    EXPECT_EQ(put.header("X-Tos-Date"), "20261216T140005Z");
    EXPECT_EQ(put.header("X-Tos-Content-Sha256"), bodyHash.toUtf8());
    // The parts are the method, the path, an empty query line, the signed headers in lower case
    // sorted by name, a blank line, the list of those names and the body hash. One differing
    // character gives a completely different signature.
    const QString putCanonical = QStringLiteral("PUT\n/audios/k.mp3\n\ncontent-type:audio/mpeg\nhost:") + host
                                 + QStringLiteral("\nx-tos-content-sha256:") + bodyHash
                                 + QStringLiteral("\nx-tos-date:20261216T140005Z\n\n"
                                                  "content-type;host;x-tos-content-sha256;x-tos-date\n")
                                 + bodyHash;
    // The credential is the access key ID followed by the same scope that goes into the string to
    // sign.
    EXPECT_EQ(QString::fromLatin1(put.header("Authorization")),
              QStringLiteral("TOS4-HMAC-SHA256 Credential=AKID/20261216/cn-beijing/tos/request, "
                             "SignedHeaders=content-type;host;x-tos-content-sha256;x-tos-date, Signature=")
                  + tosSignature("S3cret", QStringLiteral("cn-beijing"), putCanonical));
    EXPECT_LT(headerIndex(put, "Content-Type"), headerIndex(put, "X-Tos-Date"));
    EXPECT_LT(headerIndex(put, "X-Tos-Date"), headerIndex(put, "X-Tos-Content-Sha256"));
    EXPECT_LT(headerIndex(put, "X-Tos-Content-Sha256"), headerIndex(put, "Authorization"));

    // The parameters stand in order of name and the slashes of the credential are written as %2F.
    // This exact text is both signed and placed in the link.
    const QString query = QStringLiteral("X-Tos-Algorithm=TOS4-HMAC-SHA256&X-Tos-Credential=AKID%2F20261216%2Fcn-beijing%2Ftos%2Frequest"
                                         "&X-Tos-Date=20261216T140005Z&X-Tos-Expires=300&X-Tos-SignedHeaders=host");
    // Whoever opens the link sends headers of their own, so only the host is signed, and a fixed
    // marker stands in for the body hash.
    const QString getCanonical = QStringLiteral("GET\n/audios/k.mp3\n") + query + QStringLiteral("\nhost:") + host
                                 + QStringLiteral("\n\nhost\nUNSIGNED-PAYLOAD");
    // The signature is appended last, as it cannot be part of the text it signs.
    EXPECT_EQ(ref.url.toString(QUrl::FullyEncoded), QStringLiteral("https://") + host + QStringLiteral("/audios/k.mp3?")
                                                        + query + QStringLiteral("&X-Tos-Signature=")
                                                        + tosSignature("S3cret", QStringLiteral("cn-beijing"), getCanonical));
    EXPECT_EQ(ref, (AudioObjectRef{ref.url, signingMoment.addSecs(300), key, StorageKind::volcengineTOS}));

    AsyncTest::run(store.deleteObject(key));
    const auto &removal = m_peer.requests()[1];
    EXPECT_EQ(removal.method, "DELETE");
    EXPECT_FALSE(removal.hasHeader("Content-Type"));
    // A deletion sends no body, yet the hash of zero bytes is still sent and signed.
    const QString emptyHash = sha256({});
    EXPECT_EQ(removal.header("X-Tos-Content-Sha256"), emptyHash.toUtf8());
    const QString deleteCanonical = QStringLiteral("DELETE\n/audios/k.mp3\n\nhost:") + host
                                    + QStringLiteral("\nx-tos-content-sha256:") + emptyHash
                                    + QStringLiteral("\nx-tos-date:20261216T140005Z\n\nhost;x-tos-content-sha256;x-tos-date\n")
                                    + emptyHash;
    // The list of signed headers begins with the host here, because a header that is not sent must
    // not be listed.
    EXPECT_TRUE(QString::fromLatin1(removal.header("Authorization"))
                    .endsWith(QStringLiteral("SignedHeaders=host;x-tos-content-sha256;x-tos-date, Signature=")
                              + tosSignature("S3cret", QStringLiteral("cn-beijing"), deleteCanonical)));
}

// A region works with or without the "tos-" prefix. An override replaces the host built from the
// bucket; its surrounding spaces, port and path are dropped, and a missing scheme becomes https.
// Plain http, a "#" in the override, a space in the bucket or a slash in the region are refused.
TEST_F(ObjectStorageTest, TosEndpointsAreHttpsHostNamesOnly)
{
    using Endpoint = VolcengineTOSStorage::Endpoint;
    const struct {
        QString region;
        QString bucket;
        QString override;
        std::optional<Endpoint> expected; // none: refused as an invalid endpoint
    } cases[] = {
        {QStringLiteral("cn-beijing"), QStringLiteral("b"), {}, Endpoint{"https", "b.tos-cn-beijing.volces.com"}},
        {QStringLiteral("tos-cn-beijing"), QStringLiteral("b"), {}, Endpoint{"https", "b.tos-cn-beijing.volces.com"}},
        {QStringLiteral("cn-beijing"), QStringLiteral("b"), QStringLiteral(" https://tos.example.com/ "),
         Endpoint{"https", "tos.example.com"}},
        {QStringLiteral("cn-beijing"), QStringLiteral("b"), QStringLiteral("https://tos.example.com:8443/x"),
         Endpoint{"https", "tos.example.com"}},
        {QStringLiteral("cn-beijing"), QStringLiteral("b"), QStringLiteral("tos.example.com"),
         Endpoint{"https", "tos.example.com"}},
        {QStringLiteral("cn-beijing"), QStringLiteral("b"), QStringLiteral("http://tos.example.com"), std::nullopt},
        {QStringLiteral("cn-beijing"), QStringLiteral("b"), QStringLiteral("evil.example#x"), std::nullopt},
        {QStringLiteral("cn-beijing"), QStringLiteral("a b"), {}, std::nullopt},
        {QStringLiteral("cn-beijing/x"), QStringLiteral("b"), {}, std::nullopt},
    };
    for (const auto &c : cases) {
        // Starts from a valid configuration, so the credentials cannot be the cause of a refusal.
        TOSConfig config = tosConfig();
        config.region = c.region;
        config.bucket = c.bucket;
        config.endpointOverride = c.override;
        VolcengineTOSStorage store(config, 300, session(), fixedClock);
        if (c.expected) {
            EXPECT_EQ(store.endpoint(), *c.expected) << c.override.toStdString();
            // The prefix must be gone here too, because this region goes into the signing key and
            // the credential scope.
            EXPECT_EQ(store.signingRegion(), QStringLiteral("cn-beijing"));
        } else {
            // The refusal comes from endpoint(); the constructor above has to accept even an
            // unusable configuration.
            EXPECT_THROW(store.endpoint(), StorageError) << c.override.toStdString();
        }
    }
}

TEST_F(ObjectStorageTest, FailuresMapToStorageErrorsWithLocalisedMessages)
{
    const QString path = writeFile(QStringLiteral("a.mp3"), "hello");
    const QString key = QStringLiteral("audios/k.mp3");
    using Make = std::function<std::unique_ptr<AudioObjectStorage>(std::shared_ptr<StorageHttpSession>)>;
    // Both services go through the same answers and must report them as the same errors. The
    // session is a parameter so that the unreachable case can supply its own.
    const Make makers[] = {
        [&](auto s) { return std::make_unique<AliyunOSSStorage>(ossConfig(), 3600, s, fixedClock); },
        [&](auto s) { return std::make_unique<VolcengineTOSStorage>(tosConfig(), 3600, s, fixedClock); },
    };
    // The body becomes the error detail with its outer white space removed, so "
    // <Error>AccessDenied</Error>\n" loses the space and the line break. For a 404 the error names
    // the configured bucket "b" instead of quoting the body.
    const struct {
        FakeHttpPeer::Reply reply;
        StorageError expected;
    } answers[] = {
        {{403, " <Error>AccessDenied</Error>\n", {}}, StorageError::unauthorized(QStringLiteral("<Error>AccessDenied</Error>"))},
        // Past the session's cap: still an answer, with its first bytes.
        {{403, "<Error>AccessDenied</Error>" + QByteArray(8 * 1024 * 1024, ' '), {}},
         StorageError::unauthorized(QStringLiteral("<Error>AccessDenied</Error>"))},
        {{404, "NoSuchBucket", {}}, StorageError::bucketNotFound(QStringLiteral("b"))},
        {{500, "busy", {}}, StorageError::requestFailed(500, QStringLiteral("busy"))},
        // A redirect is answered, never followed with the signature attached.
        {{307, {}, {{"Location", "http://127.0.0.1:1/elsewhere"}}}, StorageError::requestFailed(307, QString())},
    };
    for (const Make &make : makers) {
        // One store takes all the answers in turn, so a failed upload must not spoil the next one.
        auto store = make(session());
        for (const auto &answer : answers) {
            const qsizetype before = m_peer.requests().size();
            m_peer.enqueue(answer.reply);
            const auto error = failure(store->upload(path, key, QStringLiteral("audio/mpeg"), CancellationToken::none()));
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(*error, answer.expected) << error->errorDescription().toStdString();
            // Exactly one more request: even a 500 is not tried again. Had the 307 been followed
            // to port 1, the result would not be requestFailed with status 307.
            EXPECT_EQ(m_peer.requests().size(), before + 1);
        }
        // A 404 with no body, this time on a deletion, is also read as a missing bucket.
        m_peer.enqueue({404, {}, {}});
        EXPECT_EQ(failure(store->deleteObject(key)), StorageError::bucketNotFound(QStringLiteral("b")));

        // A file that cannot be read has an error case of its own, apart from those of the
        // network.
        const auto missing = failure(store->upload(m_dir.filePath(QStringLiteral("none.mp3")), key, QStringLiteral("audio/mpeg"), CancellationToken::none()));
        ASSERT_TRUE(missing.has_value());
        EXPECT_EQ(missing->errorCase(), StorageError::Case::fileReadFailed);

        // Nothing listens on a port that was just released.
        quint16 closedPort = 0;
        {
            // Port 0 lets the system choose a free port. The inner block ends the server's life,
            // which closes the port before the store tries it.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            closedPort = probe.serverPort();
        }
        auto unreachable = make(std::make_shared<StorageHttpSession>(closedPort));
        const auto network = failure(unreachable->upload(path, key, QStringLiteral("audio/mpeg"), CancellationToken::none()));
        ASSERT_TRUE(network.has_value());
        EXPECT_EQ(network->errorCase(), StorageError::Case::network);
        // The wording depends on the network layer, so the test asks only that there is some.
        EXPECT_FALSE(network->detail().isEmpty());
    }
}

TEST_F(ObjectStorageTest, UnusableCredentialsFailBeforeAnyFileOrNetworkAccess)
{
    // The file is missing on purpose: if a store opened it before checking the credentials, the
    // error would be fileReadFailed.
    const QString missingFile = m_dir.filePath(QStringLiteral("none.mp3"));
    OSSConfig oss = ossConfig();
    oss.accessKeySecret.clear();
    TOSConfig tosBrokenId = tosConfig();
    // The ID is written into the Authorization header, where a line break would end that header
    // and start another. Such an ID is treated like a missing one.
    tosBrokenId.accessKeyId = QStringLiteral("AKID\r\nX-Injected: 1");
    TOSConfig tosNoSecret = tosConfig();
    tosNoSecret.secretAccessKey.clear();
    // A valid endpoint does not make up for the missing secret.
    tosNoSecret.endpointOverride = QStringLiteral("https://tos.example.com");
    std::unique_ptr<AudioObjectStorage> stores[] = {
        std::make_unique<AliyunOSSStorage>(oss, 3600, session(), fixedClock),
        std::make_unique<VolcengineTOSStorage>(tosBrokenId, 3600, session(), fixedClock),
        std::make_unique<VolcengineTOSStorage>(tosNoSecret, 3600, session(), fixedClock),
    };
    for (auto &store : stores) {
        const StorageError expected = StorageError::incompleteConfiguration(store->kind());
        EXPECT_EQ(failure(store->upload(missingFile, QStringLiteral("k"), QStringLiteral("audio/mpeg"), CancellationToken::none())), expected);
        EXPECT_EQ(failure(store->deleteObject(QStringLiteral("k"))), expected);
    }
    // All three stores were built on this peer, so an empty record shows that neither uploads nor
    // deletions reached the network.
    EXPECT_TRUE(m_peer.requests().isEmpty());
}

// Reads the highest resident memory of this process from Linux, in KiB, or -1 where it is not
// available. From "VmHWM:   12345 kB" the six characters of the label are cut, the rest is trimmed
// and the first word gives 12345.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

TEST_F(ObjectStorageTest, LargeUploadIsStreamedFromDisk)
{
    const QString path = m_dir.filePath(QStringLiteral("big.mp3"));
    // Hashed while the file is written, so the test itself never holds all 50 MiB.
    QCryptographicHash expected(QCryptographicHash::Sha256);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray chunk(1024 * 1024, '\0');
        for (int i = 0; i < 50; ++i) {
            // Each megabyte is filled with its own number, so a piece lost, repeated or out of
            // place changes the hash.
            chunk.fill(char(i));
            file.write(chunk);
            expected.addData(chunk);
        }
    }
    for (const FakeHttpPeer::Mode mode : {FakeHttpPeer::Plain, FakeHttpPeer::Tls}) {
        FakeHttpPeer peer(mode);
        SCOPED_TRACE(peer.isTls() ? "over TLS" : "over plain HTTP");
        StorageHttpSession::Options options;
        options.loopbackPort = peer.port();
        options.loopbackTls = peer.isTls();
        // Reset the peak resident size so the upload alone is measured.
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        // Writing 5 to clear_refs makes Linux set the peak back to the current size. Where this is
        // not permitted the memory check is skipped, but the content checks still run.
        const bool canMeasure = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
        clearRefs.close();
        // Has to be read after the reset, or an earlier peak could hide what the upload uses.
        const qint64 before = peakResidentKiB();

        VolcengineTOSStorage store(tosConfig(), 3600, std::make_shared<StorageHttpSession>(options), fixedClock);
        AsyncTest::run(store.upload(path, QStringLiteral("audios/big.mp3"), QStringLiteral("audio/mpeg"), CancellationToken::none()));

        ASSERT_EQ(peer.requests().size(), 1);
        EXPECT_EQ(peer.requests()[0].bodySize, 50 * 1024 * 1024);
        EXPECT_EQ(peer.requests()[0].bodySha256Hex, expected.result().toHex());
        // The hash sent ahead in the header must be that of the bytes which then arrived.
        EXPECT_EQ(peer.requests()[0].header("X-Tos-Content-Sha256"), expected.result().toHex());
        if (canMeasure && before > 0) {
            // The limit is 20 x 1024 KiB = 20 MiB, well under the 50 MiB that a copy of the file
            // would add.
            EXPECT_LT(peakResidentKiB() - before, 20 * 1024) << "the upload held the file in memory";
        }
    }
}

// A connection the storage service closes before answering fails the upload;
// the PUT reached it exactly once per upload, never resent behind the
// caller's back. The caller's own next upload is one more arrival.
TEST_F(ObjectStorageTest, AConnectionClosedBeforeAnyAnswerIsNeverResent)
{
    const QString path = writeFile(QStringLiteral("a.mp3"), QByteArray(256 * 1024, 'a'));
    using Make = std::function<std::unique_ptr<AudioObjectStorage>(std::shared_ptr<StorageHttpSession>)>;
    const struct {
        const char *name;
        Make make;
    } stores[] = {
        {"OSS", [&](auto s) { return std::make_unique<AliyunOSSStorage>(ossConfig(), 3600, s, fixedClock); }},
        {"TOS", [&](auto s) { return std::make_unique<VolcengineTOSStorage>(tosConfig(), 3600, s, fixedClock); }},
    };
    for (const FakeHttpPeer::Mode mode : {FakeHttpPeer::Plain, FakeHttpPeer::Tls}) {
        FakeHttpPeer peer(mode);
        // From here on the peer reads requests but closes the connection instead of answering.
        peer.hangUpOnEveryRequest();
        StorageHttpSession::Options options;
        options.loopbackPort = peer.port();
        options.loopbackTls = peer.isTls();
        // Both stores share this session, so a connection lost by the first must not disturb the
        // second.
        const auto session = std::make_shared<StorageHttpSession>(options);
        for (const auto &s : stores) {
            SCOPED_TRACE(std::string(s.name) + (peer.isTls() ? " over TLS" : " over plain HTTP"));
            const auto store = s.make(session);
            // Each service has its own key, "audios/OSS.mp3" or "audios/TOS.mp3", so their
            // requests can be counted apart on the one peer.
            const QString key = QStringLiteral("audios/%1.mp3").arg(QString::fromLatin1(s.name));
            for (int attempt = 1; attempt <= 2; ++attempt) {
                const auto error = failure(store->upload(path, key, QStringLiteral("audio/mpeg"), CancellationToken::none()));
                ASSERT_TRUE(error.has_value());
                EXPECT_EQ(error->errorCase(), StorageError::Case::network);
                const auto arrivals = std::count_if(peer.requests().cbegin(), peer.requests().cend(), [&](const auto &r) {
                    return r.method == "PUT" && r.target == "/" + key.toUtf8();
                });
                // One arrival after the first upload and two after the second. A hidden resend
                // would already show as two after the first.
                EXPECT_EQ(arrivals, attempt);
            }
        }
    }
}

// The stored lifetime is held between 300 and 86400 seconds: 0 and -5 are raised to 300, 100000 is
// lowered to 86400, and both limits themselves pass unchanged.
TEST(AudioObjectStorageFactoryTest, PicksTheChosenServiceAndClampsTheLinkLifetime)
{
    const struct {
        qint64 stored;
        qint64 clamped;
    } cases[] = {{0, 300}, {-5, 300}, {300, 300}, {3600, 3600}, {86400, 86400}, {100000, 86400}};
    for (const auto &c : cases) {
        StorageSettings settings;
        settings.presignExpirySeconds = c.stored;
        settings.kind = StorageKind::aliyunOSS;
        settings.oss.bucket = QStringLiteral("o");
        settings.tos.bucket = QStringLiteral("t");
        // The factory returns the common base type. The cast gives null for the wrong service, and
        // the assertion then stops the test before the pointer is used.
        auto oss = std::dynamic_pointer_cast<AliyunOSSStorage>(AudioObjectStorageFactory::make(settings));
        ASSERT_TRUE(oss);
        EXPECT_EQ(oss->presignExpirySeconds(), c.clamped);
        EXPECT_EQ(oss->config(), settings.oss);
        // Only the kind changes, which shows that it alone decides between two services that are
        // both filled in.
        settings.kind = StorageKind::volcengineTOS;
        auto tos = std::dynamic_pointer_cast<VolcengineTOSStorage>(AudioObjectStorageFactory::make(settings));
        ASSERT_TRUE(tos);
        EXPECT_EQ(tos->presignExpirySeconds(), c.clamped);
        EXPECT_EQ(tos->config(), settings.tos);
    }
}

} // namespace

// Stands outside the unnamed namespace but can still use its fixture and clock, as they belong to
// the same source file.
TEST_F(ObjectStorageTest, ACancelledUploadStopsOnTheWire)
{
    for (const StorageKind kind : {StorageKind::aliyunOSS, StorageKind::volcengineTOS}) {
        // A new peer for each service keeps the traffic of one cancelled upload out of the other's
        // record.
        FakeHttpPeer peer;
        std::shared_ptr<AudioObjectStorage> store;
        const auto loopback = std::make_shared<StorageHttpSession>(peer.port());
        if (kind == StorageKind::aliyunOSS)
            store = std::make_shared<AliyunOSSStorage>(ossConfig(), 3600, loopback, fixedClock);
        else
            store = std::make_shared<VolcengineTOSStorage>(tosConfig(), 3600, loopback, fixedClock);
        // The helper supplies the file and the token and watches the peer; the lambda only starts
        // the upload. It holds the store by reference, so the store has to outlive this call.
        expectCancelStopsTheUpload(peer, [&](const QString &path, const CancellationToken &token) {
            return store->upload(path, QStringLiteral("audios/big.mp3"), QStringLiteral("audio/mpeg"), token);
        });
    }
}
