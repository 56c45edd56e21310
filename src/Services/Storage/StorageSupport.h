#pragma once

#include "Services/Storage/StorageError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Encoding, digests, HMAC, date stamps and status mapping shared by the object
// stores. Everything here is stateless and safe from any thread.
namespace StorageSupport {

// Every UTF-8 byte outside A–Z a–z 0–9 - _ . ~ as "%XX" (upper-case hex).
QString rfc3986(const QString &text);
// As rfc3986, keeping "/".
QString encodePath(const QString &text);

QString hex(const QByteArray &bytes);
QString sha256Hex(const QByteArray &bytes);
QString sha256Hex(const QString &text);
// SHA-256 of a file read in chunks of `chunkSize` bytes. A file that cannot be
// opened or read throws the system's error unchanged (std::system_error with
// errno), for the caller to word.
QString sha256HexOfFile(const QString &filePath, qint64 chunkSize);

QByteArray hmacSHA256(const QByteArray &key, const QString &message);
QByteArray hmacSHA1(const QByteArray &key, const QString &message);

// "yyyyMMdd", "yyyyMMdd'T'HHmmss'Z'" and RFC 1123 ("Wed, 16 Dec 2026 14:00:00 GMT"), always in UTC and English.
QString dateStamp(const QDateTime &moment);
QString amzDate(const QDateTime &moment);
QString rfc1123(const QDateTime &moment);

// The error of an answer whose status is outside 200…299, quoting an excerpt
// of its body (ErrorTextExcerpt), none of a body that is no UTF-8.
StorageError mapHTTPError(int status, const QByteArray &body, const QString &bucket);

// A DNS host name made only of letters, digits, hyphens and dots, each label
// non-empty: the only thing a bucket, region or endpoint may turn into.
bool isValidHostName(const QString &host);
// No control character (CR, LF, NUL …) that could break a header line.
bool isHeaderSafe(const QString &text);

} // namespace StorageSupport
