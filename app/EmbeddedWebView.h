#pragma once

#include <QUrl>
#include <QWidget>

class WebEngineKit;

// An embedded web page in a widget of the program's own: the engine's view
// fills it, and the page's loads and address changes come out of its signals.
class EmbeddedWebView : public QWidget
{
    Q_OBJECT
public:
    // Null when the web engine cannot be loaded. See WebEngineKit::createView.
    static EmbeddedWebView* create(QObject* channelObject, const QUrl& mediaOrigin, QWidget* parent);

    void load(const QUrl& url);
    void reload();
    QUrl url() const;
    // The engine's own view (a QWebEngineView).
    QWidget* engineView() const { return m_pEngineView; }

signals:
    void loadFinished(bool ok);
    void urlChanged(const QUrl& url);

private:
    EmbeddedWebView(WebEngineKit* kit, QObject* channelObject, const QUrl& mediaOrigin, QWidget* parent);

    WebEngineKit* const m_pKit;
    QWidget* m_pEngineView = nullptr;
};
