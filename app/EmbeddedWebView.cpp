/*
 * Wraps a view made by the web-engine kit in a margin-free layout and passes on its load and
 * address signals. load, reload and url all go back through the same kit with that view, so the
 * view is never driven without the kit that made it.
 */
#include "EmbeddedWebView.h"

#include <QHBoxLayout>

#include "WebEngineKit.h"

EmbeddedWebView* EmbeddedWebView::create(QObject* channelObject, const QUrl& mediaOrigin, QWidget* parent)
{
    WebEngineKit* kit = webEngineKit();
    // A null kit means no view can be made, so the caller gets null rather than an empty widget.
    return kit ? new EmbeddedWebView(kit, channelObject, mediaOrigin, parent) : nullptr;
}

EmbeddedWebView::EmbeddedWebView(WebEngineKit* kit, QObject* channelObject, const QUrl& mediaOrigin, QWidget* parent)
    : QWidget(parent), m_pKit(kit)
{
    m_pEngineView = kit->createView(channelObject, mediaOrigin, this);
    // The engine's types are not linked into the program: its signals are
    // reached by name.
    connect(m_pEngineView, SIGNAL(loadFinished(bool)), this, SIGNAL(loadFinished(bool)));
    connect(m_pEngineView, SIGNAL(urlChanged(QUrl)), this, SIGNAL(urlChanged(QUrl)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pEngineView);
}

void EmbeddedWebView::load(const QUrl& url)
{
    m_pKit->load(m_pEngineView, url);
}

void EmbeddedWebView::reload()
{
    m_pKit->reload(m_pEngineView);
}

QUrl EmbeddedWebView::url() const
{
    return m_pKit->url(m_pEngineView);
}
