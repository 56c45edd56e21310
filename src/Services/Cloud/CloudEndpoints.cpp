/*
 * Reads the service addresses from a key lookup and accepts them only as https URLs with a host.
 * resolve() stops at the first failure, checking the required API base before the optional trade
 * base; resolveFromBuild() feeds it the build values, and tradePage() later extends the trade
 * base.
 */
#include "Services/Cloud/CloudEndpoints.h"

#include "Foundation/BuildInfo.h"

namespace {

// A placeholder anywhere in the text counts, so a half-filled value is unset too.
bool isUnset(const QString &trimmed)
{
    // An empty value, or a build variable that was never filled in.
    return trimmed.isEmpty() || trimmed.contains(QLatin1String("$(")) || trimmed.contains(QLatin1String("@KADREL_"));
}

} // namespace

// Trailing slashes go so that a path can be appended with a single one. Plain http passes here;
// resolve() refuses it, which lets it report an insecure API base apart from a malformed one.
std::optional<QUrl> CloudEndpoints::normalizedURL(const QString &text)
{
    QString rest = text;
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    const QUrl url(rest, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::variant<CloudEndpoints, CloudEndpoints::ResolveFailure>
CloudEndpoints::resolve(const std::function<std::optional<QString>(const QString &key)> &lookup)
{
    const std::optional<QString> api = lookup(QStringLiteral("KadrelCloudAPIBaseURL"));
    if (!api)
        return ResolveFailure::missingAPIBase;
    const QString apiText = api->trimmed();
    if (isUnset(apiText))
        return ResolveFailure::missingAPIBase;
    const std::optional<QUrl> apiURL = normalizedURL(apiText);
    if (!apiURL)
        return ResolveFailure::invalidAPIBase;
    if (apiURL->scheme().toLower() != QLatin1String("https"))
        return ResolveFailure::insecureAPIBase;

    CloudEndpoints endpoints;
    endpoints.apiBaseURL = *apiURL;
    const std::optional<QString> trade = lookup(QStringLiteral("KadrelCloudTradeBaseURL"));
    // A missing or unset trade address is fine and leaves tradeBaseURL empty, but one that is
    // filled in and unusable fails the whole result.
    if (trade && !isUnset(trade->trimmed())) {
        const std::optional<QUrl> tradeURL = normalizedURL(trade->trimmed());
        if (!tradeURL || tradeURL->scheme().toLower() != QLatin1String("https"))
            return ResolveFailure::invalidTradeBaseURL;
        endpoints.tradeBaseURL = *tradeURL;
    }
    return endpoints;
}

std::variant<CloudEndpoints, CloudEndpoints::ResolveFailure> CloudEndpoints::resolveFromBuild()
{
    return resolve([](const QString &key) -> std::optional<QString> {
        const QString value = BuildInfo::value(key);
        if (value.isEmpty())
            return std::nullopt;
        return value;
    });
}

// A base path of "/shop" and the component "plans" give "/shop/plans". The component is taken as
// path text, so a "?" in it does not start a query.
std::optional<QUrl> CloudEndpoints::tradePage(const QString &component) const
{
    if (!tradeBaseURL)
        return std::nullopt;
    QUrl url = *tradeBaseURL;
    url.setPath(url.path() + QLatin1Char('/') + component);
    return url;
}
