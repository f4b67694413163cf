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
    // mediaOrigin: the origin whose pages may use the camera and microphone.
    explicit WebEnginePage(const QUrl& mediaOrigin, QObject* parent = nullptr);

    // The settings every embedded client page runs with.
    static void applyPageSettings(QWebEngineSettings* settings);
    // Camera and microphone for pages of mediaOrigin; nothing else.
    static bool permits(const QUrl& securityOrigin, Feature feature, const QUrl& mediaOrigin);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

private slots:
    void onFeaturePermissionRequested(QUrl securityOrigin, QWebEnginePage::Feature feature);
    void onUrlChanged(QUrl url);

private:
    const QUrl m_mediaOrigin;
};
