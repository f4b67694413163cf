/*
 * Starts the student client. It prepares the data, log and received-file folders, installs the
 * daily log handler, the crash reporter and DPI awareness, then builds kezApp and runs its event
 * loop. runKezStudent does these steps in a fixed order, so logging is in place before the rest.
 * The application object lives in an inner scope, so it is destroyed before the exit code is
 * returned. Optional StartupHooks let a caller act on the app before and after the update check
 * and before the event loop, and a forced update ends the run with code 1 without showing the
 * login window.
 */
#include "Startup.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <memory>
#include <string>

#include "CrashRpt.h"
#include "DeploySettings.h"
#include "Logging.h"
#include "UpdateManager.h"
#include "WinPlatform.h"
#include "kezApp.h"

QString dataFolderPath()
{
    // Taken before the application object exists, so no organisation or
    // application sub-folders are added.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/kezStudent");
}

// The mail secret serves as both the report recipient and the SMTP login. No server URL is given.
void installCrashReporter()
{
    DeploySettings* deploy = DeploySettings::instance();
    // The texts the record points to must outlive the install call.
    const std::wstring mail = deploy->secret(QStringLiteral("crashMail")).toStdWString();
    const std::wstring smtpServer = deploy->secret(QStringLiteral("smtpServer")).toStdWString();
    const std::wstring smtpCode = deploy->secret(QStringLiteral("smtpCode")).toStdWString();

    CrInstallInfo info{};
    info.cbSize = sizeof(CrInstallInfo);
    info.appName = L"kezStudent";
    info.appVersion = L"1.0.0";
    info.emailTo = mail.c_str();
    info.emailSubject = L"Velmora_kezStudent_Crash";
    info.serverUrl = nullptr;
    info.priorities[0] = 3; // HTTP
    info.priorities[1] = 2; // SMTP
    info.priorities[2] = 1; // Simple MAPI
    info.flags = CR_ALL_EXCEPTION_HANDLERS | CR_AUTO_THREAD_HANDLERS;
    info.smtpProxy = smtpServer.c_str();
    info.smtpLogin = mail.c_str();
    info.smtpPassword = smtpCode.c_str();

    // Reports go to the same data folder as the logs, with the path converted to the file-name
    // encoding.
    crSetReportFolder(QFile::encodeName(dataFolderPath()).constData());
    const int result = crInstall(&info);
    if (result == 0)
        qDebug() << "crashRpt crInstall succeed!";
    else
        qDebug() << "crashRpt crInstall error:" << result;
}

void setDpiAwareness()
{
    // The internal entry point is tried first. A negative result is a failure, and access-denied
    // only adds log lines.
    if (auto internal = WinPlatform::lookUpSetProcessDpiAwarenessInternal()) {
        const WinPlatform::HResult result = internal(1);
        if (result >= 0) {
            qDebug() << "SetProcessDpiAwareness succeeded.";
            return;
        }
        if (result == WinPlatform::kAccessDenied) {
            qDebug() << "Access denied error from SetProcessDpiAwareness.";
            qDebug() << "Function called twice, or manifest was used.";
        }
    }
    // Reached when the first function is unavailable or fails, access-denied included.
    if (auto aware = WinPlatform::lookUpSetProcessDPIAware())
        aware();
}

int runKezStudent(int& argc, char** argv, const StartupHooks& hooks)
{
    // The folders are made before the log handler is installed, although the handler would also
    // recreate a missing log folder.
    const QString dataDir = dataFolderPath();
    const QString logDir = dataDir + QStringLiteral("/log");
    const QString recvDir = dataDir + QStringLiteral("/ImRecvFile");
    QDir().mkpath(logDir);
    QDir().mkpath(recvDir);

    installLogHandler(logDir + QStringLiteral("/%1_kezStudent.log"));
    installCrashReporter();
    setDpiAwareness();

    int exitCode = 0;
    {
        // Scoped so kezApp is destroyed before runKezStudent returns.
        kezApp app(argc, argv);
        if (hooks.beforeUpdateCheck)
            hooks.beforeUpdateCheck(app);
        app.startUpdateCheck();
        if (hooks.afterUpdateCheck)
            hooks.afterUpdateCheck(app);

        // A missing update manager counts as no forced update.
        if (app.m_pUpdateManager && app.m_pUpdateManager->m_bForceUpdate) {
            exitCode = 1;
        } else {
            // The received-file folder is handed to the app only on the path that goes on to run.
            app.m_strImRecvFileDir = recvDir;
            app.showLoginWindow();
            if (hooks.beforeEventLoop)
                hooks.beforeEventLoop(app);
            exitCode = app.exec();
        }
    }
    return exitCode;
}
