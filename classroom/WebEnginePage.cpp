/*
 * Limits what the creative-work page may do. permits answers every permission request, granting
 * only audio or video capture and only to the origin of g_strTamblePageUrl. Origins are compared
 * as lowercase scheme, lowercase host and port, with the default port filled in. Pages opened as
 * new windows are children of this page and report their address changes to it.
 */
#include "WebEnginePage.h"

#include <QDebug>
#include <QWebEngineSettings>

#include "HttpBase.h"

WebEnginePage::WebEnginePage(QObject* parent) : QWebEnginePage(parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebEnginePage::onFeaturePermissionRequested);
    connect(this, &QWebEnginePage::urlChanged, this, &WebEnginePage::onUrlChanged);
}

QString WebEnginePage::originOf(const QUrl& url)
{
    // A url without a host, such as about:blank, gets an empty origin, which sameOrigin never
    // matches.
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(defaultPort));
}

bool WebEnginePage::sameOrigin(const QUrl& url, const QUrl& page)
{
    const QString origin = originOf(url);
    return !origin.isEmpty() && origin == originOf(page);
}

bool WebEnginePage::isTambleOrigin(const QUrl& url)
{
    return sameOrigin(url, QUrl(g_strTamblePageUrl));
}

QWebEnginePage* WebEnginePage::createWindow(WebWindowType type)
{
    qDebug() << "WebEnginePage::createWindow type:" << type;
    // Parented to this page, so it is deleted with it.
    auto* page = new WebEnginePage(this);
    // A window page's addresses are logged once, by the page that opened it.
    disconnect(page, &QWebEnginePage::urlChanged, page, &WebEnginePage::onUrlChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &WebEnginePage::onUrlChanged);
    return page;
}

bool WebEnginePage::permits(const QUrl& securityOrigin, Feature feature)
{
    const bool capture = feature == MediaAudioCapture || feature == MediaVideoCapture
        || feature == MediaAudioVideoCapture;
    return capture && isTambleOrigin(securityOrigin);
}

void WebEnginePage::onFeaturePermissionRequested(QUrl securityOrigin, QWebEnginePage::Feature feature)
{
    const bool grant = permits(securityOrigin, feature);
    qDebug() << "WebEnginePage::onFeaturePermissionRequested" << securityOrigin << feature << grant;
    // Every request is answered. A feature or origin that permits rejects is denied.
    setFeaturePermission(securityOrigin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
}

void WebEnginePage::onUrlChanged(QUrl url)
{
    qDebug() << "goto url : " << url;
}

// Turns on each listed attribute and hides scroll bars. Only the settings object passed in is
// changed.
void WebEnginePage::applyPageSettings(QWebEngineSettings* settings)
{
    using S = QWebEngineSettings;
    for (S::WebAttribute attribute :
         {S::AutoLoadImages, S::JavascriptEnabled, S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard,
          S::LinksIncludedInFocusChain, S::LocalStorageEnabled, S::LocalContentCanAccessRemoteUrls,
          S::HyperlinkAuditingEnabled, S::ScrollAnimatorEnabled, S::ErrorPageEnabled, S::PluginsEnabled,
          S::FullScreenSupportEnabled, S::ScreenCaptureEnabled, S::WebGLEnabled, S::Accelerated2dCanvasEnabled,
          S::AutoLoadIconsForPage, S::TouchIconsEnabled, S::PrintElementBackgrounds, S::AllowRunningInsecureContent,
          S::AllowGeolocationOnInsecureOrigins})
        settings->setAttribute(attribute, true);
    settings->setAttribute(S::ShowScrollBars, false);
}
