#pragma once

#include <QObject>

#include "WebEngineKit.h"

// The program's web engine: Qt WebEngine views with the client's page
// settings, a web channel and, for the creative-work page, its own page type.
class WebEngineKitPlugin : public QObject, public WebEngineKit
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebEngineKit_iid)
    Q_INTERFACES(WebEngineKit)
public:
    QWidget* createView(QObject* channelObject, const QUrl& mediaOrigin, QWidget* parent) override;
    void load(QWidget* view, const QUrl& url) override;
    void reload(QWidget* view) override;
    QUrl url(const QWidget* view) const override;
};
