// What start-up leaves until a window needs it: the login window is a plain
// raster window, so the OpenGL driver loads with the first window that may
// draw with it; the web engine is a library of its own, which the live window
// loads from the program's folder for its creative-work page. This program
// does not link the engine itself.

#include <QDir>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QtTest>
#include <link.h>
#include <cstring>

#include "AvKitFixture.h"
#include "ClassroomService.h"
#include "EmbeddedWebView.h"
#include "HttpBase.h"
#include "LiveSpace.h"
#include "LoginWidget.h"
#include "TestMain.h"
#include "WebEngineKit.h"
#include "WebPageWidget.h"

using namespace AvKitFixture;

namespace {

// A shared object whose path contains name is mapped into the process.
bool objectLoaded(const char* name)
{
    struct Search
    {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->name))
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

} // namespace

class TestStartupLoad : public QObject
{
    Q_OBJECT

    ClassroomService m_service;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the embedded web view needs a display (run under xvfb-run)");
    }

    void loginWindowStartsWithoutOpenGLOrTheEngine()
    {
        // As the program starts: the login window is the first window.
        kezApp* app = kezApp::self();
        app->showLoginWindow();
        LoginWidget* login = app->m_pLoginWidget;
        QVERIFY(login);
        QVERIFY(QTest::qWaitForWindowExposed(login));
        QCOMPARE(login->windowHandle()->surfaceType(), QSurface::RasterSurface);
        QVERIFY(!objectLoaded("_dri.so"));
        QVERIFY(!objectLoaded("libQt5WebEngineCore"));
        QVERIFY(!objectLoaded("libkezwebengine"));

        delete login;
        app->m_pLoginWidget = nullptr;

        // Later windows may host OpenGL content again, such as the web view.
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
        QWidget later;
        later.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        QOpenGLContext probe;
        if (!probe.create())
            QSKIP("this display offers no OpenGL");
        QCOMPARE(later.windowHandle()->surfaceType(), QSurface::RasterGLSurface);
    }

    void creativePageLoadsTheEngineFromTheProgramFolder()
    {
        LogCapture log;
        QVERIFY(startEngine());
        QVERIFY(!m_service.startSignedIn().isEmpty());
        kezApp* app = kezApp::self();
        setLesson(QStringLiteral("teacher_4003"));
        app->m_nLessonKind = 0;
        app->m_strStudentId = QStringLiteral("5201");
        auto* live = new LiveSpace(0, nullptr);
        app->m_pLiveSpace = live;
        QSignalSpy loaded(live->m_pWebPageWidget, &WebPageWidget::signal_loadFinishStatus);
        live->show();
        QVERIFY(live->m_pWebPageWidget->m_pWebView);
        QVERIFY(objectLoaded("/libkezwebengine.so"));
        QVERIFY(objectLoaded("libQt5WebEngineCore"));
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(live->m_pWebPageWidget->m_pWebView->url().toString(), g_strTamblePageUrl);
        // The page's login went out through the channel object.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("void WebClass::sendToJsData(const QString&)")), 15000);
        QVERIFY(!log.contains(QStringLiteral("web engine not loaded")));
        // The engine found the shared OpenGL context it draws with, unless the
        // display offers no OpenGL at all (then the log says so).
        if (!QOpenGLContext::globalShareContext()) {
            QVERIFY(log.contains(QStringLiteral("no OpenGL context for the web engine")));
        } else {
            QVERIFY(!log.contains(QStringLiteral("initialized from a plugin")));
            QVERIFY(!log.contains(QStringLiteral("WebEngineContext used before")));
        }
        delete live;
        app->m_pLiveSpace = nullptr;
        drainEvents();
    }

    void libraryThatIsNotTheEngineIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/libkezwebengine.so");
        QTest::newRow("not a library") << QStringLiteral("text");
        QTest::newRow("library without plugin data")
            << QLibraryInfo::location(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt5Network.so.5");
        QTest::newRow("plugin of another kind")
            << QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqsvg.so");
    }

    void libraryThatIsNotTheEngineIsRefused()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        if (path == QLatin1String("text")) {
            path = dir.filePath(QStringLiteral("libkezwebengine.so"));
            writeTextFile(path, QStringLiteral("not code"));
        }
        if (!path.startsWith(dir.path()) && !path.startsWith(QLatin1String("/nonexistent")) && !QFile::exists(path))
            QSKIP("no such file on this machine");
        QString error;
        QCOMPARE(loadWebEngineKit(path, &error), nullptr);
        QVERIFY(!error.isEmpty());
    }
};

// The web view needs a real display; pick xcb before the application exists.
int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return runTestWithApp<TestStartupLoad>(argc, argv, __FILE__);
}

#include "test_startupload.moc"
