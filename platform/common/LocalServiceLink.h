#pragma once
// What the kits' stand-ins share about their WebSocket links to the local
// classroom service: where the service is, and the text conversions their
// JSON messages need. Header-only, so no kit links another.

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <string>

namespace LocalService {

inline QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string ss(const QJsonValue& value)
{
    return value.toString().toStdString();
}

// The service's URL from the environment variable; invalid when the variable
// is unset or is not a ws:// URL with a port on the loopback host. rejected
// tells a refused value from an unset one, so the caller can say why.
inline QUrl urlFromEnvironment(const char* variable, bool& rejected)
{
    rejected = false;
    const QString text = qEnvironmentVariable(variable);
    if (text.isEmpty())
        return QUrl();
    const QUrl url(text);
    const QString host = url.host();
    if (url.isValid() && url.scheme() == QLatin1String("ws") && url.port() > 0 &&
        (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")))
        return url;
    rejected = true;
    return QUrl();
}

} // namespace LocalService
