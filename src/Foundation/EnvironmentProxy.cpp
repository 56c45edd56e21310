/*
 * Picks the proxy for a URL from the environment. The variable for the URL's scheme comes first,
 * then the one for all schemes, and a match in the no-proxy list drops whatever was found. The raw
 * value is returned beside a display text rebuilt from its parsed host and port.
 */
#include "Foundation/EnvironmentProxy.h"

#include <QHostAddress>
#include <QList>
#include <QtGlobal>

namespace {

// A variable holding only white space counts as unset, so the next name gets its turn.
QByteArray firstSet(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QByteArray value = qgetenv(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Host and port of a proxy value, without anything before an "@".
QString nameOf(const QByteArray &value)
{
    // Without a scheme QUrl would read "proxy:3128" as scheme "proxy" and find no host.
    const QByteArray withScheme = value.contains("://") ? value : "http://" + value;
    const QUrl url(QString::fromUtf8(withScheme));
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("(unreadable proxy setting)");
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // curl's port for a proxy named without one.
    const int port = url.port(tls ? 443 : 1080);
    // QUrl gives an IPv6 host without brackets; they are put back so the port stays distinct, as
    // in "[::1]:1080".
    const QString host = url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']') : url.host();
    return host + QLatin1Char(':') + QString::number(port);
}

} // namespace

bool EnvironmentProxy::isExempt(const QString &host, const QByteArray &noProxy)
{
    QString bare = host.toLower();
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    if (bare.endsWith(QLatin1Char('.')))
        bare.chop(1);
    // Stays null for a host name, which decides between address and name matching below.
    const QHostAddress address(bare);
    QByteArray list = noProxy;
    list.replace(' ', ',').replace('\t', ',');
    for (const QByteArray &raw : list.split(',')) {
        QString entry = QString::fromUtf8(raw.trimmed()).toLower();
        if (entry.isEmpty())
            continue;
        if (entry == QLatin1String("*"))
            return true;
        if (!address.isNull()) {
            if (entry.startsWith(QLatin1Char('[')) && entry.endsWith(QLatin1Char(']')))
                entry = entry.mid(1, entry.size() - 2);
            if (entry.contains(QLatin1Char('/'))) {
                const auto subnet = QHostAddress::parseSubnet(entry);
                if (!subnet.first.isNull() && address.isInSubnet(subnet))
                    return true;
            } else if (QHostAddress(entry) == address) {
                return true;
            }
            continue;
        }
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.endsWith(QLatin1Char('.')))
            entry.chop(1);
        if (!entry.isEmpty() && (bare == entry || bare.endsWith(QLatin1Char('.') + entry)))
            return true;
    }
    return false;
}

std::optional<EnvironmentProxy> EnvironmentProxy::forUrl(const QUrl &url)
{
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // Upper-case HTTP_PROXY is never read: a CGI program gets the request's
    // "Proxy:" header under that name.
    QByteArray value = tls ? firstSet({"https_proxy", "HTTPS_PROXY"}) : firstSet({"http_proxy"});
    if (value.isEmpty())
        value = firstSet({"all_proxy", "ALL_PROXY"});
    if (value.isEmpty())
        return std::nullopt;
    const QByteArray noProxy = firstSet({"no_proxy", "NO_PROXY"});
    if (!noProxy.isEmpty() && isExempt(url.host(), noProxy))
        return std::nullopt;
    return EnvironmentProxy{value, nameOf(value)};
}
