/*
 * A web page that answers feature-permission requests, granting only audio and video capture and
 * only to pages of the same origin as the media origin given at construction, denying the rest. It
 * logs each address change. Pages it opens as new windows share its media origin and log through
 * the page that opened them. applyPageSettings is a static helper that turns a fixed set of engine
 * settings on.
 */
#include "WebEnginePage.h"

#include <QDebug>
#include <QWebEngineSettings>

#include "WebOrigin.h"

WebEnginePage::WebEnginePage(const QUrl& mediaOrigin, QObject* parent)
    : QWebEnginePage(parent), m_mediaOrigin(mediaOrigin)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebEnginePage::onFeaturePermissionRequested);
    connect(this, &QWebEnginePage::urlChanged, this, &WebEnginePage::onUrlChanged);
}

QWebEnginePage* WebEnginePage::createWindow(WebWindowType type)
{
    qDebug() << "WebEnginePage::createWindow type:" << type;
    // Parented to its opener, so it is deleted along with it.
    auto* page = new WebEnginePage(m_mediaOrigin, this);
    // A window page's addresses are logged once, by the page that opened it.
    disconnect(page, &QWebEnginePage::urlChanged, page, &WebEnginePage::onUrlChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &WebEnginePage::onUrlChanged);
    return page;
}

bool WebEnginePage::permits(const QUrl& securityOrigin, Feature feature, const QUrl& mediaOrigin)
{
    // Any other feature, such as geolocation or notifications, is denied.
    const bool capture = feature == MediaAudioCapture || feature == MediaVideoCapture
        || feature == MediaAudioVideoCapture;
    return capture && WebOrigin::sameOrigin(securityOrigin, mediaOrigin);
}

void WebEnginePage::onFeaturePermissionRequested(QUrl securityOrigin, QWebEnginePage::Feature feature)
{
    const bool grant = permits(securityOrigin, feature, m_mediaOrigin);
    qDebug() << "WebEnginePage::onFeaturePermissionRequested" << securityOrigin << feature << grant;
    // Every request gets an explicit answer, granted or denied.
    setFeaturePermission(securityOrigin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
}

void WebEnginePage::onUrlChanged(QUrl url)
{
    qDebug() << "goto url : " << url;
}

void WebEnginePage::applyPageSettings(QWebEngineSettings* settings)
{
    using S = QWebEngineSettings;
    // Each listed attribute is switched on.
    for (S::WebAttribute attribute :
         {S::AutoLoadImages, S::JavascriptEnabled, S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard,
          S::LinksIncludedInFocusChain, S::LocalStorageEnabled, S::LocalContentCanAccessRemoteUrls,
          S::HyperlinkAuditingEnabled, S::ScrollAnimatorEnabled, S::ErrorPageEnabled, S::PluginsEnabled,
          S::FullScreenSupportEnabled, S::ScreenCaptureEnabled, S::WebGLEnabled, S::Accelerated2dCanvasEnabled,
          S::AutoLoadIconsForPage, S::TouchIconsEnabled, S::PrintElementBackgrounds, S::AllowRunningInsecureContent,
          S::AllowGeolocationOnInsecureOrigins})
        settings->setAttribute(attribute, true);
    // Scroll bars are hidden on every page these settings apply to.
    settings->setAttribute(S::ShowScrollBars, false);
}
