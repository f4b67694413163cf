/*
 * Builds the web views behind the WebEngineKit interface and loads, reloads and reads the address
 * of views passed back as plain widgets. Those methods cast the widget to QWebEngineView without
 * checking, so they expect views made by createView.
 */
#include "WebEngineKitPlugin.h"

#include <QWebChannel>

#include "WebEnginePage.h"
#include "WebEngineView.h"

QWidget* WebEngineKitPlugin::createView(QObject* channelObject, const QUrl& mediaOrigin, QWidget* parent)
{
    auto* view = new WebEngineView(parent);
    // An empty mediaOrigin gives a plain page; otherwise the page may grant media capture to that
    // origin.
    QWebEnginePage* page = mediaOrigin.isEmpty() ? new QWebEnginePage(view) : new WebEnginePage(mediaOrigin, view);
    view->setPage(page);
    WebEnginePage::applyPageSettings(view->settings());
    // The channel goes with the view, before the object it publishes.
    auto* channel = new QWebChannel(view);
    // Page scripts reach channelObject under the name "webobj".
    channel->registerObject(QStringLiteral("webobj"), channelObject);
    page->setWebChannel(channel);
    return view;
}

void WebEngineKitPlugin::load(QWidget* view, const QUrl& url)
{
    static_cast<QWebEngineView*>(view)->load(url);
}

void WebEngineKitPlugin::reload(QWidget* view)
{
    static_cast<QWebEngineView*>(view)->reload();
}

QUrl WebEngineKitPlugin::url(const QWidget* view) const
{
    return static_cast<const QWebEngineView*>(view)->url();
}
