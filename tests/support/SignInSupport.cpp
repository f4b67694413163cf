/*
 * Helpers around the application's one login client: startSignInService points it at the local
 * service, waitLoginReplies counts that client's finished replies, and resetLoginClient clears the
 * ticket and authorization of one attempt.
 */
#include "SignInSupport.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ClassroomService.h"
#include "DeploySettings.h"
#include "HttpBase.h"
#include "LoginHttpBase.h"
#include "kezApp.h"

bool startSignInService(ClassroomService& service)
{
    if (!service.startForClient())
        return false;
    kezApp* app = kezApp::self();
    // The pid is a deployment setting, read when the client is made.
    app->m_loginHttpBase.m_strPid = DeploySettings::instance()->secret(QStringLiteral("loginPid"));
    app->m_strEnvStudent = QStringLiteral("devstudent");
    return true;
}

bool waitLoginReplies(const std::function<void()>& operation, int replies)
{
    QSignalSpy spy(kezApp::self()->m_loginHttpBase.networkManager(), &QNetworkAccessManager::finished);
    operation();
    while (spy.count() < replies) {
        if (!spy.wait(10000))
            return false;
    }
    // A zero wait lets the queued slots that handle the last reply run before the caller checks
    // what they did.
    QTest::qWait(0);
    return true;
}

void resetLoginClient()
{
    LoginHttpBase& login = kezApp::self()->m_loginHttpBase;
    login.m_strTicket.clear();
    login.m_strAuthorization.clear();
}

