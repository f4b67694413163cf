#include "kezApp.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFont>
#include <exception>

#include "CallBackEventCustom.h"
#include "CourseListWidget.h"
#include "Config.h"
#include "DeploySettings.h"
#include "DeviceCheck.h"
#include "Globals.h"
#include "LivePlayback.h"
#include "LoginWidget.h"
#include "UpdateManager.h"
#include "WindowPlaceKeeper.h"
#include "WindowPlacement.h"

using namespace ZEGO::EXPRESS;

jchatLog::~jchatLog() = default;

void jchatLog::debug(const std::string& text)
{
    qDebug() << "[jchatLog]" << QString::fromStdString(text);
}

void jchatLog::info(const std::string& text)
{
    qDebug() << "[jchatLog]" << QString::fromStdString(text);
}

void jchatLog::error(const std::string& text)
{
    qDebug() << "[jchatLog]" << QString::fromStdString(text);
}

namespace {

// Closes a registry window and deletes it if closing did not.
template <typename T>
void closeAndDelete(QPointer<T>& window)
{
    if (window)
        window->close();
    if (window)
        delete window.data();
}

} // namespace

kezApp::kezApp(int& argc, char** argv) : QApplication(argc, argv)
{
    qDebug() << "------program startup------";
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // The style sheets name the Windows UI font; on Linux fall back to the
    // CJK font the deps script installs so Chinese texts render.
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
    installEventFilter(new WindowPlacement::NewWindowPlacer(this));
    WindowPlaceKeeper::install(this);

    // Secrets come from the deployment file, never from the program's text.
    DeploySettings* deploy = DeploySettings::instance();
    m_appId = deploy->secret(QStringLiteral("avAppId")).toUInt();
    m_appSign = deploy->secret(QStringLiteral("avAppSign")).toStdString();
    m_strImAppKey = deploy->secret(QStringLiteral("imAppKey"));
    m_strImMasterSecret = deploy->secret(QStringLiteral("imMasterSecret"));
    m_strImPassword = deploy->secret(QStringLiteral("imPassword"));

    const bool isTestEnv = setEnvirmentHost();

    m_pEngine = ZegoExpressSDK::createEngine(m_appId, m_appSign, isTestEnv, 0, nullptr);
    if (m_pEngine)
        qDebug() << "ZegoExpressSDK::createEngine succeed";
    else
        qDebug() << "ZegoExpressSDK::createEngine failed";

    m_pEventHandler = std::make_shared<CallBackEventCustom>();
    if (m_pEngine)
        m_pEngine->setEventHandler(m_pEventHandler);
}

kezApp::~kezApp()
{
    closeAndDelete(m_pLoginWidget);
    closeAndDelete(m_pCourseListWidget);
    closeAndDelete(m_pDeviceCheck);

    // The engine owns the playback window's media player: the window goes first.
    delete m_pLivePlayback.data();

    if (m_pEngine) {
        ZegoExpressSDK::destroyEngine(m_pEngine, [] { qDebug() << "destroyEngine succees"; });
        m_pEngine = nullptr;
    }

    if (m_pUpdateManager) {
        delete m_pUpdateManager.data();
        m_pUpdateManager = nullptr;
    }

    if (m_pJClient) {
        if (m_pJClient->isLogined()) {
            try {
                m_pJClient->logout();
                qDebug() << "kezApp::~kezApp"
                         << "jclient logout end";
            } catch (const std::exception& e) {
                qDebug() << "kezApp::~kezApp" << e.what();
            }
        }
        delete m_pJClient;
        m_pJClient = nullptr;
    }

    qDebug() << "--------program exit----------";
}

bool kezApp::setEnvirmentHost()
{
    const QString env = Config::instance()->getValue(QStringLiteral("serverConfig"), QStringLiteral("environment")).toString();
    const QString version = Config::instance()->getValue(QStringLiteral("version"), QStringLiteral("value")).toString();
    if (!version.isEmpty())
        g_strVersion = version;
    qDebug() << "env:" << env;
    m_loginHttpBase.switchEnvironment(env);
    m_httpBase.switchEnvironment(env);
    m_strEnvStudent = env + QStringLiteral("student");
    return env != QLatin1String("product");
}

void kezApp::startUpdateCheck()
{
    m_pUpdateManager = new UpdateManager();
    QEventLoop loop;
    QObject::connect(m_pUpdateManager.data(), &UpdateManager::signal_finishUpdate, &loop, &QEventLoop::quit);
    m_pUpdateManager->requestUpdateInfo();
    // A check that ended inside the request needs no loop.
    if (m_pUpdateManager && !m_pUpdateManager->isFinished())
        loop.exec();
}

void kezApp::showLoginWindow()
{
    m_pLoginWidget = new LoginWidget();
    // The login window draws nothing with OpenGL: as a plain raster window it
    // spares start-up the OpenGL driver, which then loads with the first
    // window that may host OpenGL content (the lesson's web view does).
    const bool forceRaster = testAttribute(Qt::AA_ForceRasterWidgets);
    setAttribute(Qt::AA_ForceRasterWidgets, true);
    m_pLoginWidget->show();
    setAttribute(Qt::AA_ForceRasterWidgets, forceRaster);

    if (m_nImType == 1) {
        Jmcpp::Configuration configuration;
        configuration.logLevel = 4;
        configuration.logger = std::make_shared<jchatLog>();
        m_pJClient = new Jmcpp::Client(configuration, 66051);
    }
}

void kezApp::openDeviceCheck()
{
    if (m_pDeviceCheck)
        return;
    m_pDeviceCheck = new DeviceCheck();
    m_pDeviceCheck->show();
    QObject::connect(m_pEventHandler.get(), &CallBackEventCustom::signal_updateVolumeUi,
                     m_pDeviceCheck->m_pMicphoneCheckWidget, &micphoneCheckWidget::slot_updateVolumeUi);
}

void kezApp::closeDeviceCheck()
{
    if (m_pDeviceCheck)
        m_pDeviceCheck->close();
}
