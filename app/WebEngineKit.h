#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

class QObject;
class QWidget;

// What the program asks of the web engine. The engine lives in a library of
// its own (kezwebengine), loaded when a lesson first shows a web page: linked
// into the program, it would load and start before the login window.
class WebEngineKit
{
public:
    virtual ~WebEngineKit() = default;

    // A web view whose page's script reaches channelObject as "webobj".
    // Pages of mediaOrigin may use the camera and microphone and open windows,
    // which are never shown; with an empty mediaOrigin the page gets neither.
    virtual QWidget* createView(QObject* channelObject, const QUrl& mediaOrigin, QWidget* parent) = 0;
    virtual void load(QWidget* view, const QUrl& url) = 0;
    virtual void reload(QWidget* view) = 0;
    virtual QUrl url(const QWidget* view) const = 0;
};

#define WebEngineKit_iid "com.velmora.kezStudent.WebEngineKit/1.0"
Q_DECLARE_INTERFACE(WebEngineKit, WebEngineKit_iid)

// The program's web engine, loaded from the program's own folder on the first
// call; null (and logged) when it cannot be loaded.
WebEngineKit* webEngineKit();
// Loads the engine library at path; null with the reason in error when it cannot.
WebEngineKit* loadWebEngineKit(const QString& path, QString* error);
