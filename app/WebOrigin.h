#pragma once

#include <QString>
#include <QUrl>

// Origins of embedded pages, compared as a browser does: scheme, host and port.
namespace WebOrigin {

// "scheme://host:port", or empty for an address without a host.
QString originOf(const QUrl& url);
// url is of page's origin (an address without a host never is).
bool sameOrigin(const QUrl& url, const QUrl& page);

} // namespace WebOrigin
