#include "PageScript.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

#include "EmbeddedWebView.h"

QWebEngineView* engineView(const EmbeddedWebView* view)
{
    return view ? qobject_cast<QWebEngineView*>(view->engineView()) : nullptr;
}

QVariant runPageScript(QWebEngineView* view, const QString& script)
{
    // Shared with the callback: an answer after the wait gave up must not
    // write into this returned frame.
    struct Answer
    {
        bool done = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        qWarning() << "page script got no answer:" << script;
    return answer->value;
}
