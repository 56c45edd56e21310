/*
 * Supplies the text forms and digests that request signing depends on, and turns HTTP error
 * answers into StorageError. The encoders share one byte-wise routine, and the three date formats
 * share one UTC formatter, so callers differ only in the pattern or the characters kept. Two
 * checks decide whether a text may become a host name or part of a header line. Apart from the
 * file digest, which reads from disk, the functions work on their arguments alone.
 */
#include "Services/Storage/StorageSupport.h"

#include "Foundation/ErrorTextExcerpt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <openssl/evp.h>

namespace StorageSupport {

namespace {

// Plain ASCII ranges, independent of the locale. Bytes of 0x80 and above fall outside them whether
// char is signed or not.
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'
           || c == '~';
}

// Works on UTF-8 bytes, not on characters: "é" is C3 A9 and becomes "%C3%A9", and a space becomes
// "%20". With keepSlash, "a/b c" gives "a/b%20c"; without it, "a%2Fb%20c".
QString percentEncode(const QString &text, bool keepSlash)
{
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    // The longest case, with each byte written as three characters.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            out.append(QLatin1Char(c));
        } else {
            // Where char is signed, a byte such as 0xC3 is negative, and shifting it would index
            // before the start of the digits.
            const auto byte = static_cast<unsigned char>(c);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(digits[byte >> 4]));
            out.append(QLatin1Char(digits[byte & 0xF]));
        }
    }
    return out;
}

// The C locale keeps day and month names in English whatever the user's language; the conversion
// to UTC comes first because the patterns write "Z" or "GMT" as fixed text.
QString formatUtc(const QDateTime &moment, const QString &pattern)
{
    return QLocale::c().toString(moment.toTimeZone(QTimeZone::utc()), pattern);
}

} // namespace

QString rfc3986(const QString &text) { return percentEncode(text, false); }
QString encodePath(const QString &text) { return percentEncode(text, true); }

QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); }

QString sha256Hex(const QByteArray &bytes) { return hex(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)); }
QString sha256Hex(const QString &text) { return sha256Hex(text.toUtf8()); }

QString sha256HexOfFile(const QString &filePath, qint64 chunkSize)
{
    // Opened and read through the system calls themselves, so a failure carries
    // the system's own error (errno) and not a text made from it.
    int fd;
    // A signal can interrupt the call before the file is opened; that is no failure, so it is
    // tried again.
    do
        fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category());
    // Closed on every way out; an error while closing changes nothing read.
    const std::unique_ptr<int, void (*)(int *)> closing(&fd, [](int *handle) { ::close(*handle); });
    // libcrypto's SHA-256 uses the processor's SHA instructions where there are any:
    // several times faster than QCryptographicHash on hundreds of megabytes of audio.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::system_error(ENOSYS, std::generic_category(), "SHA-256");
    // At least one byte: a read of zero bytes returns 0, which the loop would take for the end of
    // the file.
    QByteArray chunk(qMax<qint64>(chunkSize, 1), Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        if (n == 0)
            break;
        EVP_DigestUpdate(context.get(), chunk.constData(), size_t(n));
    }
    // Room for the longest digest libcrypto can give, then cut to the length it reports, 32 bytes
    // for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length);
    digest.resize(int(length));
    return hex(digest);
}

QByteArray hmacSHA256(const QByteArray &key, const QString &message)
{
    return QMessageAuthenticationCode::hash(message.toUtf8(), key, QCryptographicHash::Sha256);
}

QByteArray hmacSHA1(const QByteArray &key, const QString &message)
{
    return QMessageAuthenticationCode::hash(message.toUtf8(), key, QCryptographicHash::Sha1);
}

QString dateStamp(const QDateTime &moment) { return formatUtc(moment, QStringLiteral("yyyyMMdd")); }
QString amzDate(const QDateTime &moment) { return formatUtc(moment, QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); }
QString rfc1123(const QDateTime &moment) { return formatUtc(moment, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")); }

// The status picks the kind of error. A 404 is settled first and names the bucket without looking
// at the body; 401 and 403 become unauthorized, and the rest keep their status number.
StorageError mapHTTPError(int status, const QByteArray &body, const QString &bucket)
{
    if (status == 404)
        return StorageError::bucketNotFound(bucket);
    QString excerpt;
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens during this conversion to QString, so hasError() may only be asked
    // afterwards. In stateless mode a sequence cut off at the end counts as an error too, and the
    // excerpt then stays empty.
    const QString decoded = decoder(body);
    if (!decoder.hasError())
        excerpt = ErrorTextExcerpt::of(decoded.trimmed());
    if (status == 401 || status == 403)
        return StorageError::unauthorized(excerpt);
    return StorageError::requestFailed(status, excerpt);
}

bool isValidHostName(const QString &host)
{
    // A label has 1 to 63 characters (1 + 61 + 1) and neither starts nor ends with a hyphen:
    // "a-b.example" matches, "-a.example" and "a..b" do not.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.size() <= 253 && pattern.match(host).hasMatch();
}

bool isHeaderSafe(const QString &text)
{
    for (const QChar c : text) {
        // The two separators belong to Unicode categories of their own, so the control test alone
        // would let them through. An empty text passes.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

} // namespace StorageSupport
