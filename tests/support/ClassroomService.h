#pragma once

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The local classroom service for one test program: started on a free port,
// with a deployment file that points every environment at it (KEZ_DEPLOY_FILE)
// and the IM client library's link to it (KEZ_JM_LINK, read by clients created
// afterwards). It ends with the program, however the program ends: it watches
// its standard input (service/lifeline.py).
class ClassroomService
{
public:
    ClassroomService();
    ~ClassroomService();

    // Starts the service and writes the deployment file; false on failure.
    bool start();
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_nPort); }
    int port() const { return m_nPort; }
    // The service's process id; 0 when it does not run.
    qint64 processId() const { return m_process.processId(); }
    QString deployFile() const;

    QJsonArray journal();
    // The journal's requests to one path, oldest first.
    QJsonArray requests(const QString& path);
    // The one record of the last report posted to path (report bodies are
    // arrays of one object), waiting for it to arrive; empty on time-out.
    QJsonObject waitForReport(const QString& path, int timeoutMs = 15000);
    void clearJournal();
    // Adds a fault for one path (see service/README.md).
    void addFault(const QJsonObject& fault);
    void clearFaults();
    // Signs a fixture student in; the reply of the phone login.
    QJsonObject login(const QString& phone);
    // The login token of that reply; empty when the login failed.
    QString loginToken(const QString& phone);
    // The lesson backend's answer to the first fixture student who asks for
    // the IM vendor's chat rooms of lesson 4003 for an IM user: the rooms in
    // "data", the IM token in "msg".
    QJsonObject imChatRooms(const QString& imUserName);

    // Starts and points the application's two REST clients at it ("dev"),
    // with the time-out tick stopped and the IM password of the deployment
    // file; false when it did not start.
    bool startForClient();
    // Starts the service and signs the application's lesson client in as
    // the first fixture student, both clients switched to "dev" and the
    // time-out tick stopped (tests drive it). Returns the login token, empty
    // on failure.
    QString startSignedIn();

    // The AV kit's room link to this service (the value of KEZ_AV_ROOM_LINK).
    QString avRoomLinkUrl() const { return QStringLiteral("ws://127.0.0.1:%1/av/room").arg(m_nPort); }
    // The IM client library's link to this service (the value of KEZ_JM_LINK).
    QString jmLinkUrl() const { return QStringLiteral("ws://127.0.0.1:%1/im/jmessage").arg(m_nPort); }
    // A teacher control call on one room: POST /_teacher/rooms/<room>/<action>
    // (streams/start, streams/stop, sei, barrage, kick, interrupt); the reply.
    QJsonObject teacher(const QString& room, const QString& action, const QJsonObject& body = QJsonObject(),
                        int* status = nullptr);

    // A synchronous call to the service (test controls and checks).
    QByteArray request(const QString& method, const QString& path, const QByteArray& body = QByteArray(),
                       int* status = nullptr, const QList<QPair<QByteArray, QByteArray>>& headers = {});

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    int m_nPort = 0;
};

