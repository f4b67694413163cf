#include "WebEngineKit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QtGui/private/qopenglcontext_p.h>

namespace {

QOpenGLContext* s_pShareContext = nullptr;

void deleteShareContext()
{
    if (qt_gl_global_share_context() == s_pShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete s_pShareContext;
    s_pShareContext = nullptr;
}

// Qt WebEngine draws with the GPU only through a context all its views share,
// made before its first view. Linked into the program it makes one while the
// application starts; loaded later it finds none, warns and draws without it.
void makeShareContext()
{
    if (qt_gl_global_share_context())
        return;
    s_pShareContext = new QOpenGLContext;
    if (!s_pShareContext->create()) {
        qDebug() << "no OpenGL context for the web engine: pages are drawn without the GPU";
        delete s_pShareContext;
        s_pShareContext = nullptr;
        return;
    }
    qt_gl_set_global_share_context(s_pShareContext);
    qAddPostRoutine(deleteShareContext);
}

} // namespace

WebEngineKit* loadWebEngineKit(const QString& path, QString* error)
{
    makeShareContext();
    // The loader stays alive with the process: the engine is never unloaded.
    auto* loader = new QPluginLoader(path, QCoreApplication::instance());
    auto* kit = qobject_cast<WebEngineKit*>(loader->instance());
    if (!kit) {
        if (error)
            *error = loader->errorString().isEmpty() ? QStringLiteral("not a web engine library") : loader->errorString();
        delete loader;
    }
    return kit;
}

WebEngineKit* webEngineKit()
{
    static WebEngineKit* kit = [] {
        // Only the library installed beside the program: never one named by the
        // working folder or the environment.
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/libkezwebengine.so");
        QString error;
        WebEngineKit* loaded = loadWebEngineKit(path, &error);
        if (!loaded)
            qDebug() << "web engine not loaded:" << path << error;
        return loaded;
    }();
    return kit;
}
