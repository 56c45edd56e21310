/*
 * Builds each address once, on the first call, in a local static, so returned references stay
 * valid and the releases page follows the repository's address.
 */
#include "Foundation/AppLinks.h"

namespace AppLinks {

const QUrl &website()
{
    static const QUrl url(QStringLiteral("https://kadrel.app/"));
    return url;
}

const QUrl &repository()
{
    static const QUrl url(QStringLiteral("https://github.com/kadrel-app/kadrel"));
    return url;
}

const QUrl &releases()
{
    static const QUrl url = [] {
        QUrl u = repository();
        u.setPath(u.path() + QStringLiteral("/releases"));
        return u;
    }();
    return url;
}

} // namespace AppLinks
