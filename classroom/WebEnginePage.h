#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineSettings;

// The creative-work page: media capture only for the page's own origin;
// windows the page opens are never shown, their addresses only logged.
class WebEnginePage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebEnginePage(QObject* parent = nullptr);

    // Scheme, host and port of url, as "scheme://host:port".
    static QString originOf(const QUrl& url);
    // url is of page's origin (a url without a host never is).
    static bool sameOrigin(const QUrl& url, const QUrl& page);
    static bool isTambleOrigin(const QUrl& url);
    // The settings every embedded client page runs with.
    static void applyPageSettings(QWebEngineSettings* settings);
    // Camera and microphone for the creative-work page's origin; nothing else.
    static bool permits(const QUrl& securityOrigin, Feature feature);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

private slots:
    void onFeaturePermissionRequested(QUrl securityOrigin, QWebEnginePage::Feature feature);
    void onUrlChanged(QUrl url);
};
