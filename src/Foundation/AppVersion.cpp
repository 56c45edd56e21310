/*
 * Fills the version record through a key lookup: the plain current() wraps the build information
 * and hands it to the overload, which supplies "0" for missing texts and runs the rest through the
 * two parsers. Unusable input is not reported; it becomes no address or build 0.
 */
#include "Foundation/AppVersion.h"

#include "Foundation/BuildInfo.h"

AppVersion AppVersion::current()
{
    return current([](const QString &key) -> std::optional<QString> {
        const QString value = BuildInfo::value(key);
        // Without this, an empty text would get past the value_or() defaults in the overload.
        if (value.isEmpty())
            return std::nullopt;
        return value;
    });
}

AppVersion AppVersion::current(const std::function<std::optional<QString>(const QString &key)> &lookup)
{
    AppVersion version;
    version.shortVersion = lookup(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("0"));
    version.build = parseBuild(lookup(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("0")));
    version.feedURL = allowedURL(lookup(QStringLiteral("KadrelUpdateFeedURL")));
    version.mirrorURL = allowedURL(lookup(QStringLiteral("KadrelUpdateMirrorURL")));
    return version;
}

std::optional<QUrl> AppVersion::allowedURL(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    // QUrl folds the scheme to lower case; the test is on the scheme as written.
    const qsizetype colon = text->indexOf(QLatin1Char(':'));
    if (colon < 0 || text->left(colon) != QLatin1String("https") || url.scheme() != QLatin1String("https"))
        return std::nullopt;
    return url;
}

qint64 AppVersion::parseBuild(const QString &text)
{
    QString digits = text;
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
        negative = digits.startsWith(QLatin1Char('-'));
        digits.remove(0, 1);
    }
    if (digits.isEmpty())
        return 0;
    // toLongLong() would accept a second sign: "+-5" arrives here as "-5", and its "-" makes the
    // result 0.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    // Parsing with the sign keeps the one value whose magnitude exceeds the positive range.
    const qint64 value = (negative ? QString(QLatin1Char('-') + digits) : digits).toLongLong(&ok, 10);
    // Fails only on overflow by now: "9223372036854775808" gives 0, while the same digits after
    // "-" fit.
    return ok ? value : 0;
}
