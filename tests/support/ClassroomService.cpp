/*
 * Runs the Python classroom service as a child process and lets tests talk to it over HTTP. start
 * asks the service for port 0, reads the real port from the service's standard output, writes a
 * deployment file carrying that port, then points the environment and DeploySettings at that file.
 * Every other call goes through request, which builds its URL from baseUrl(), so start (or
 * startForClient / startSignedIn, which call it) must succeed first. The "/_test" endpoints read
 * and clear the service's request journal and its injected faults, and "/_teacher" endpoints act
 * on a room as a teacher would.
 */
#include "ClassroomService.h"

#include <QtTest>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include "DeploySettings.h"
#include "TestSupport.h"
#include "kezApp.h"

ClassroomService::ClassroomService() = default;

// Asks the child to stop, kills it if it has not ended within 3 s, then waits again so the
// QProcess is not destroyed while its child still runs.
ClassroomService::~ClassroomService()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool ClassroomService::start()
{
    // The fixed path is preferred when it exists; otherwise "python3" is looked up on PATH.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                            : QStringLiteral("python3");
    // With separate channels, the service's standard error cannot mix into the standard output
    // that is scanned for the ready line.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // The recordings the service makes (GStreamer, seconds each) are kept
    // across runs in the build folder, not in the test program's temporary
    // folder, which goes with it (tests/home/TestHome.cpp).
    if (QDir().mkpath(QStringLiteral(KEZ_TEST_CACHE_DIR))) {
        // If the cache folder cannot be made, the child keeps the inherited TMPDIR.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), QStringLiteral(KEZ_TEST_CACHE_DIR));
        m_process.setProcessEnvironment(env);
    }
    // The deployment file written below is this one with the port put in, so
    // the service (the IM vendor's side) and the client share its secrets.
    // The service ends when its standard input does: QProcess holds the pipe's
    // other end, which closes with this program however it ends.
    m_process.start(python, {QStringLiteral(KEZ_SOURCE_DIR "/service/classroom.py"), QStringLiteral("--port"),
                             QStringLiteral("0"), QStringLiteral("--deploy"),
                             QStringLiteral(KEZ_SOURCE_DIR "/deploy/local.ini"),
                             QStringLiteral("--exit-on-stdin-eof")});
    if (!m_process.waitForStarted(5000))
        return false;
    const QRegularExpression ready(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    // A loaded machine can take long to import the service's modules: the
    // limit only ends a wait for a service that died or hangs.
    while (m_nPort == 0) {
        if (!m_process.waitForReadyRead(60000))
            return false;
        output += m_process.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            const auto match = ready.match(QString::fromUtf8(line));
            if (match.hasMatch())
                m_nPort = match.captured(1).toInt();
        }
    }

    const QString text = localDeployText(m_nPort);
    // An empty text means no deployment could be built for this port, so start fails before any
    // file or variable is written.
    if (text.isEmpty())
        return false;
    QFile target(deployFile());
    if (!target.open(QIODevice::WriteOnly))
        return false;
    target.write(text.toUtf8());
    target.close();
    // Both variables are set before DeploySettings reloads, so the reload happens after they point
    // at the new file.
    qputenv("KEZ_DEPLOY_FILE", deployFile().toLocal8Bit());
    qputenv("KEZ_JM_LINK", jmLinkUrl().toUtf8());
    DeploySettings::instance()->reload();
    return true;
}

QString ClassroomService::deployFile() const
{
    return m_dir.filePath(QStringLiteral("kezStudent.deploy.ini"));
}

QByteArray ClassroomService::request(const QString& method, const QString& path, const QByteArray& body, int* status,
                                     const QList<QPair<QByteArray, QByteArray>>& headers)
{
    // Each call blocks in a local event loop until the reply finishes or 10 s pass, whichever
    // comes first.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    for (const auto& header : headers)
        request.setRawHeader(header.first, header.second);
    QNetworkReply* reply = manager.sendCustomRequest(request, method.toLatin1(), body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // status is optional, and it is 0 when no HTTP status arrived, for example after the 10 s
    // limit or a connection error.
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray out = reply->readAll();
    delete reply;
    return out;
}

QJsonArray ClassroomService::journal()
{
    // A body that is not a JSON array gives an empty array.
    return QJsonDocument::fromJson(request(QStringLiteral("GET"), QStringLiteral("/_test/journal"))).array();
}

void ClassroomService::clearJournal()
{
    request(QStringLiteral("POST"), QStringLiteral("/_test/journal/clear"));
}

void ClassroomService::addFault(const QJsonObject& fault)
{
    request(QStringLiteral("POST"), QStringLiteral("/_test/fault"), QJsonDocument(fault).toJson());
}

void ClassroomService::clearFaults()
{
    request(QStringLiteral("POST"), QStringLiteral("/_test/faults/clear"));
}

QJsonObject ClassroomService::login(const QString& phone)
{
    const QJsonObject body{{QStringLiteral("phone"), phone}};
    return QJsonDocument::fromJson(request(QStringLiteral("POST"), QStringLiteral("/_test/login"),
                                           QJsonDocument(body).toJson()))
        .object();
}

QString ClassroomService::loginToken(const QString& phone)
{
    // A missing "auth" or "token" key gives an empty string.
    return login(phone).value(QStringLiteral("auth")).toObject().value(QStringLiteral("token")).toString();
}

QJsonObject ClassroomService::imChatRooms(const QString& imUserName)
{
    // The chat-room endpoint needs a bearer token, so this first logs in with the fixed test
    // phone, and the user name is percent-encoded into the query.
    const QString token = loginToken(QStringLiteral("13800000001"));
    const QString path = QStringLiteral("/operation-admin/client-lesson/chatroom/id?lessonId=4003&roleName=student"
                                        "&lessonPackageId=1001&supplier=huanxin&userName=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(imUserName));
    return QJsonDocument::fromJson(
               request(QStringLiteral("GET"), path, QByteArray(), nullptr,
                       {{"Authorization", "Bearer " + token.toUtf8()}, {"student-Account", "velmora"}}))
        .object();
}

QJsonObject ClassroomService::teacher(const QString& room, const QString& action, const QJsonObject& body,
                                      int* status)
{
    // The room is percent-encoded but the action is inserted as is; for example, room "a b" with
    // action "start" gives "/_teacher/rooms/a%20b/start".
    const QString path = QStringLiteral("/_teacher/rooms/%1/%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(room)), action);
    return QJsonDocument::fromJson(request(QStringLiteral("POST"), path, QJsonDocument(body).toJson(), status))
        .object();
}

QJsonArray ClassroomService::requests(const QString& path)
{
    QJsonArray out;
    // Keeps only entries whose path matches exactly, in journal order.
    for (const QJsonValue& entry : journal()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            out.append(entry);
    }
    return out;
}

QJsonObject ClassroomService::waitForReport(const QString& path, int timeoutMs)
{
    QJsonArray found;
    // Polls the journal until a request to the path appears; an empty object means none came
    // within timeoutMs.
    if (!QTest::qWaitFor([&] { return !(found = requests(path)).isEmpty(); }, timeoutMs))
        return QJsonObject();
    // The latest matching request is used. Its body is a JSON string holding an array, and the
    // first element of that array is returned.
    const QByteArray body = found.last().toObject().value(QStringLiteral("body")).toString().toUtf8();
    return QJsonDocument::fromJson(body).array().first().toObject();
}

bool ClassroomService::startForClient()
{
    qRegisterMetaType<QNetworkReply*>();
    if (!start())
        return false;
    kezApp* app = kezApp::self();
    app->m_loginHttpBase.switchEnvironment(QStringLiteral("dev"));
    app->m_httpBase.switchEnvironment(QStringLiteral("dev"));
    app->m_httpBase.timeoutTimer()->stop();
    // The application read its secrets before this deployment file existed.
    app->m_strImPassword = DeploySettings::instance()->secret(QStringLiteral("imPassword"));
    return true;
}

QString ClassroomService::startSignedIn()
{
    // An empty string tells the caller that the service could not be started.
    if (!startForClient())
        return QString();
    kezApp* app = kezApp::self();
    const QString token = loginToken(QStringLiteral("13800000001"));
    app->m_httpBase.m_strToken = token;
    app->m_httpBase.m_strAuthorization = QStringLiteral("Bearer ") + token;
    app->m_httpBase.m_nRoleId = 301;
    app->m_httpBase.m_strRoleName = QStringLiteral("student");
    return token;
}


