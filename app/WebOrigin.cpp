/*
 * Reduces addresses to lower-cased scheme, host and port, so an unwritten default port matches the
 * written one.
 */
#include "WebOrigin.h"

namespace WebOrigin {

QString originOf(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(defaultPort));
}

bool sameOrigin(const QUrl& url, const QUrl& page)
{
    const QString origin = originOf(url);
    // Without the empty check, two host-less addresses would match each other.
    return !origin.isEmpty() && origin == originOf(page);
}

} // namespace WebOrigin
