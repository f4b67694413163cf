#pragma once

#include <QString>
#include <QVariant>

class EmbeddedWebView;
class QWebEngineView;

// For the tests of the web pages, which link the web engine library.

// The engine's view inside an embedded page.
QWebEngineView* engineView(const EmbeddedWebView* view);
// Runs a script in the view's page and waits for its result.
QVariant runPageScript(QWebEngineView* view, const QString& script);
