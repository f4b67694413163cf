/*
 * Drives lesson chat through the Jmcpp client held by the application. Three worker threads poll
 * every 300 ms: one for register-login, relogin, joining and texts, one for outgoing files, and
 * one for saving received files. Library callbacks capture a shared guard, so they reach this
 * object only while it exists, and they pass login, disconnection and messages on as signals that
 * run on this object's thread. Those slots and the panel's calls only set atomic flags and append
 * to mutex-guarded queues. The state moves from register-login pending through join pending to
 * ready, and a disconnection clears ready and asks for one relogin.
 */
#include "ImJchat.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMetaType>
#include <QRegularExpression>
#include <algorithm>
#include <random>

#include "ToastWidget.h"
#include "ZegoExpressSDK.h"
#include "kezApp.h"

namespace {

QString libraryText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Either of the two codes gets a fixed message; any other server failure logs the library's text.
void logLoginFailure(const Jmcpp::ServerException& e)
{
    if (e.code() == 880104 || e.code() == 880103)
        qDebug() << "用户名或密码错误!";
    else
        qDebug() << libraryText(e);
}

// Received names come from other users: keep the last path element only.
QString safeFileName(const std::string& received)
{
    // Example: C:\tmp\..\a.txt becomes C:/tmp/../a.txt and then a.txt. Characters 0 to 31 are
    // removed, and an empty, . or .. result becomes "file".
    QString name = QString::fromStdString(received);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("file");
    return name;
}
} // namespace

// Lets library callbacks reach the back end only while it exists.
class ImJchatGuard
{
public:
    explicit ImJchatGuard(ImJchat* owner) : m_pOwner(owner) {}
    // False when the back end is gone.
    template <class F> bool call(F f)
    {
        // The lock is held while f runs, so release() waits for any running callback to finish;
        // after release, no callback reaches the owner.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pOwner)
            return false;
        f(m_pOwner);
        return true;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pOwner = nullptr;
    }

private:
    std::mutex m_mutex;
    ImJchat* m_pOwner;
};

ImJchat::ImJchat()
{
    kezApp* app = kezApp::self();
    // May be null; then no callbacks are installed and the chat worker only idles, checking again
    // every 300 ms.
    m_pJClient = app->m_pJClient;
    m_strUserName = app->m_strImUserName;
    m_strStudentId = app->m_strStudentId;
    m_strStudentName = app->m_strStudentName;
    m_strPassword = app->m_strImPassword;
    m_strAppKey = app->m_strImAppKey;
    m_strMasterSecret = app->m_strImMasterSecret;
    m_strRecvFileDir = app->m_strImRecvFileDir;
    m_strAvRoomId = app->m_strRoomId;
    m_nRoomMode = app->m_nRoomMode;
    m_nJchatRoomId = app->m_nJchatRoomId;
    m_vectorChatRoomId = app->m_vectorChatRoomId;

    // Registered so that MessagePtr can travel through the queued connections below.
    qRegisterMetaType<Jmcpp::MessagePtr>("Jmcpp::MessagePtr");

    // Callbacks hold this guard instead of this object, so they can outlive it; the destructor
    // releases it first.
    m_pGuard = std::make_shared<ImJchatGuard>(this);
    if (m_pJClient) {
        std::shared_ptr<ImJchatGuard> guard = m_pGuard;
        // The link's state is the application's, not this back end's: the
        // library reports a loss once, maybe while no lesson is open, and a
        // later back end must still log in again (see the join step).
        m_pJClient->onLogined([guard](bool first) {
            if (kezApp* app = kezApp::self())
                app->m_bJchatLinkLost = false;
            // first tells a first login from a relogin, and slot_jchatOnLoginSuc branches on it.
            guard->call([&](ImJchat* im) { im->onLibraryLogined(first); });
        });
        m_pJClient->onDisconnected([guard]() {
            if (kezApp* app = kezApp::self())
                app->m_bJchatLinkLost = true;
            // call returns false once the guard has been released, which is the no-lesson case
            // logged here.
            if (!guard->call([](ImJchat* im) { im->onLibraryDisconnected(); }))
                qDebug() << "m_pJClient->onDisconnected no lesson chat open";
        });
        m_pJClient->onMessageReceive(
            [guard](Jmcpp::MessagePtr msg) { guard->call([&](ImJchat* im) { im->onLibraryMessage(msg); }); });
        // Events are only logged, by the index of their variant.
        m_pJClient->onEventReceive(
            [](Jmcpp::Event event) { qDebug() << "onEventReceive: " << int(event.index()); });
    }

    // Signals emitted on the library thread are queued, so these slots run on this object's thread
    // and not the library's.
    connect(this, &ImJchat::signal_jchatOnLoginSuc, this, &ImJchat::slot_jchatOnLoginSuc);
    // File messages go to the receive queue; recvFileProc does the blocking download.
    connect(this, &IMModule::signal_jchatOnMessageReceiveFile, this, &ImJchat::slot_jchatOnMessageReceiveFile);
    connect(this, &ImJchat::signal_jchatOnDisconnected, this, &ImJchat::slot_jchatOnDisconnected);

    // Started last, after every member the threads read has been set; the destructor joins all
    // three.
    m_thrdChatSendMsg = std::thread(&ImJchat::threadChatSendMsgProc, this);
    m_thrdSendFile = std::thread(&ImJchat::sendFileProc, this);
    m_thrdRecvFile = std::thread(&ImJchat::recvFileProc, this);
    qDebug() << "ImJchat::ImJchat" << "new ImJchat";
}

ImJchat::~ImJchat()
{
    // The library may outlive this object and keeps our callbacks until replaced.
    m_pGuard->release();
    // Each thread is stopped and joined in turn. A worker inside a blocking library call delays
    // its join until that call returns.
    m_bStopChatThread = true;
    m_thrdChatSendMsg.join();
    m_bStopSendFileThread = true;
    m_thrdSendFile.join();
    m_bStopRecvFileThread = true;
    m_thrdRecvFile.join();

    // Leaves only while still logged in. Each leave blocks on the library's result, and the first
    // failure skips the remaining rooms.
    if (m_pJClient && m_pJClient->isLogined()) {
        try {
            // Every mode other than 1 leaves the single room here, while targetRooms gives no
            // rooms for modes outside 0 to 2.
            if (m_nRoomMode == 1) {
                for (std::int64_t room : m_vectorChatRoomId)
                    m_pJClient->leaveRoom(room).get();
                qDebug() << " leaveRoom count: " << int(m_vectorChatRoomId.size());
            } else {
                m_pJClient->leaveRoom(m_nJchatRoomId).get();
                qDebug() << "leaveRoom id:" << m_nJchatRoomId;
            }
            qDebug() << "jclient leaveRoom suc...";
        } catch (const std::exception& e) {
            qDebug() << libraryText(e);
        }
    }
    qDebug() << "exit ImJchat suc...";
}

void ImJchat::onImLogin()
{
    // If an earlier back end already logged the application in, this one goes straight to joining;
    // otherwise the worker registers and logs in first.
    if (kezApp::self()->m_bJchatLoggedIn)
        m_bJoinPending = true;
    else
        m_bRegisterLoginPending = true;
}

QString ImJchat::onImGetUserInfo(QString userName)
{
    // A single space, not an empty string, is the answer while not ready, without a client, or on
    // failure.
    if (!m_bReady || !m_pJClient)
        return QStringLiteral(" ");
    try {
        // Blocks the calling thread until the library answers.
        const Jmcpp::UserInfo info =
            m_pJClient->getUserInfo(Jmcpp::UserId{userName.toStdString(), m_strAppKey.toStdString()}).get();
        return QString::fromStdString(info.nickname);
    } catch (const std::exception& e) {
        qDebug() << libraryText(e) << "jchat getUserInfo fail";
        return QStringLiteral(" ");
    }
}

void ImJchat::onImSendMsg(QString text)
{
    queueOrBarrage(m_mutexTextMsg, m_listTextMsg, text, "sendBarrageMessage errorCode:");
}

void ImJchat::onImSendCustomMsg(QString text)
{
    queueOrBarrage(m_mutexCustomMsg, m_listCustomMsg, text, "onImSendCustomMsg sendBarrageMessage errorCode:");
}

void ImJchat::queueOrBarrage(std::mutex& mutex, QList<QString>& list, const QString& text, const char* logText)
{
    if (!m_bReady)
        return;
    // Channel 1 queues the text for the worker. Any other channel sends it at once as a barrage
    // message to the AV room, and the result is only logged.
    if (m_nSendChannel == 1) {
        std::lock_guard<std::mutex> lock(mutex);
        list.append(text);
        return;
    }
    kezApp::self()->m_pEngine->sendBarrageMessage(
        m_strAvRoomId.toStdString(), text.toStdString(), [logText](int errorCode, std::string messageId) {
            qDebug() << logText << errorCode << ",messageID" << QString::fromStdString(messageId);
        });
}

void ImJchat::onImSendFile(QString filePath)
{
    if (!m_bReady)
        return;
    // Queued without checking the file; the send worker takes it even after ready has been
    // cleared.
    std::lock_guard<std::mutex> lock(m_mutexSendFile);
    m_listSendFile.append(filePath);
}

void ImJchat::onJchatSendUserMsg(QString userName, QString text, bool useUserId, Jmcpp::UserId userId)
{
    if (!m_bReady || !m_pJClient)
        return;
    try {
        const Jmcpp::TextContent content = m_pJClient->createTextContent(text.toStdString()).get();
        // useUserId picks the given id; otherwise the id is built from the name and this back
        // end's app key.
        const Jmcpp::UserId to = useUserId ? userId : Jmcpp::UserId{userName.toStdString(), m_strAppKey.toStdString()};
        Jmcpp::MessagePtr msg = m_pJClient->buildMessage(Jmcpp::ChatId(to), content, Jmcpp::MessageSettings{true, true});
        m_pJClient->sendMessage(msg).get();
        qDebug() << (useUserId ? "use userid send msg" : "use username send msg");
    } catch (const std::exception& e) {
        qDebug() << libraryText(e);
    }
}

Jmcpp::Authorization ImJchat::makeJchatSign() const
{
    // The alphabet has 62 characters, so generator() % 62 can pick any of them.
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Seeded with the same millisecond value that becomes the timestamp.
    generator.seed(quint32(now));
    QString randomStr;
    for (int i = 0; i < 20; ++i)
        randomStr.append(QLatin1Char(kAlphabet[generator() % 62]));
    const QString timestamp = QString::number(now);
    // The MD5 is taken over text such as appkey=K&timestamp=T&random_str=R&key=S and hex-encoded
    // into the signature; the master secret itself is not put into auth.
    const QString signText = QStringLiteral("appkey=%1&timestamp=%2&random_str=%3&key=%4")
                                 .arg(m_strAppKey, timestamp, randomStr, m_strMasterSecret);
    Jmcpp::Authorization auth;
    auth.appkey = m_strAppKey.toStdString();
    auth.timestamp = timestamp.toStdString();
    auth.random_str = randomStr.toStdString();
    auth.signature = QCryptographicHash::hash(signText.toUtf8(), QCryptographicHash::Md5).toHex().toStdString();
    qDebug() << "jchat sign:" << timestamp << randomStr;
    return auth;
}

std::vector<std::int64_t> ImJchat::targetRooms() const
{
    // Modes 0 and 2 give the single room, mode 1 the list, and any other mode no rooms, so nothing
    // is joined or sent in that case.
    if (m_nRoomMode == 0 || m_nRoomMode == 2)
        return {m_nJchatRoomId};
    if (m_nRoomMode == 1)
        return m_vectorChatRoomId;
    return {};
}

// Worker thread.
void ImJchat::onJchatRegisterLogin()
{
    // Mode 2 registers and logs in under the student id, and other modes under the IM user name.
    const std::string user = (m_nRoomMode == 2 ? m_strStudentId : m_strUserName).toStdString();
    const std::string password = m_strPassword.toStdString();
    try {
        // Registration is tried on every attempt; an existing user or any other failure is only
        // logged, and the login goes ahead.
        m_pJClient->registers(user, password, makeJchatSign(), Jmcpp::UserInfoParam{m_strStudentName.toStdString()})
            .get();
    } catch (const Jmcpp::ServerException& e) {
        if (e.code() == 882002)
            qDebug() << "用户名已存在!";
        else
            qDebug() << libraryText(e);
    } catch (const std::exception& e) {
        qDebug() << libraryText(e);
    }
    try {
        // m_bLoginAccepted stops further attempts and -1 marks a failure; m_nLoginResult becomes 1
        // only in the first-login slot.
        m_pJClient->login(user, password, makeJchatSign(), false, 1).get();
        qDebug() << "------login finish--------";
        m_bLoginAccepted = true;
    } catch (const Jmcpp::ServerException& e) {
        m_nLoginResult = -1;
        logLoginFailure(e);
    } catch (const std::exception& e) {
        m_nLoginResult = -1;
        qDebug() << libraryText(e);
    }
}

// Worker thread: login, relogin, join, texts and custom texts.
void ImJchat::threadChatSendMsgProc()
{
    kezApp* app = kezApp::self();
    while (!m_bStopChatThread) {
        if (!m_pJClient) {
            pause(300);
            continue;
        }
        // One pass tries at most twice. After 1000 ms a second attempt follows if the first failed
        // and the client is not logged in, then 3000 ms pass. This repeats on later passes until a
        // login is accepted or the first-login callback clears the flag.
        if (m_bRegisterLoginPending && !m_bLoginAccepted) {
            onJchatRegisterLogin();
            qDebug() << "------login ret:" << m_nLoginResult.load();
            pause(1000);
            if (!m_pJClient->isLogined() && m_nLoginResult == -1) {
                onJchatRegisterLogin();
                pause(3000);
            }
        }
        // Once per disconnection: requestRelogin increments the count, and a relogin that returns
        // without throwing records it. Failures are retried on later passes, at least 3000 ms
        // apart.
        if (m_bReloginPending && m_pJClient->isLogined() && !m_bReady
            && m_nReloggedDisconnect != m_nDisconnectCount) {
            const quint64 disconnect = m_nDisconnectCount;
            // onLibraryDisconnected sets this flag during a lesson; the first pass after that only
            // clears it, so the relogin waits one more pass.
            if (app->m_bNetworkDisconnected) {
                qDebug() << "isConnected false";
                // Nothing else clears it; try the relogin on the next pass.
                app->m_bNetworkDisconnected = false;
            } else {
                try {
                    m_pJClient->relogin(makeJchatSign()).get();
                    qDebug() << "jchat relogin end";
                    // One relogin per disconnection; its callback makes the back end ready.
                    m_nReloggedDisconnect = disconnect;
                } catch (const Jmcpp::ServerException& e) {
                    logLoginFailure(e);
                } catch (const std::exception& e) {
                    qDebug() << libraryText(e);
                }
            }
            pause(3000);
        }
        if (m_bJoinPending && !m_bReloginPending && app->m_bJchatLinkLost) {
            // The link dropped and nobody logged in again since (it dropped
            // while no lesson was open, or before this join): the relogin step
            // runs first, and the join waits for its login callback.
            qDebug() << "jchat link lost, relogin before joining";
            requestRelogin();
        }
        // Joining waits while a relogin is pending. Rooms are entered in turn, each failure only
        // logged, and ready is set whatever the entries returned.
        if (m_bJoinPending && !m_bReloginPending) {
            const std::vector<std::int64_t> rooms = targetRooms();
            for (std::int64_t room : rooms)
                onJoinChatRoom(room);
            if (m_nRoomMode == 1)
                qDebug() << "onJoinChatRoom finish m_vectorChatRoomId size: " << int(rooms.size());
            m_bReady = true;
            m_bJoinPending = false;
        }
        // Peek, send, then remove: the text stays queued until every room got it; a null result
        // means an empty queue or not ready.
        const QString text = firstWhenReady(m_mutexTextMsg, m_listTextMsg);
        if (!text.isNull()) {
            sendToRooms(text, false, "SendMsg m_vectorChatRoomId size: ");
            dropFirst(m_mutexTextMsg, m_listTextMsg);
        }
        const QString custom = firstWhenReady(m_mutexCustomMsg, m_listCustomMsg);
        if (!custom.isNull()) {
            // Three rounds to every target room, 1000 ms apart, before the item is removed.
            for (int round = 0; round < 3; ++round) {
                sendToRooms(custom, true, "SendCustomMsg m_vectorChatRoomId size: ");
                pause(1000);
            }
            dropFirst(m_mutexCustomMsg, m_listCustomMsg);
        }
        pause(300);
    }
}

// Worker thread: the first queued text, null when there is none or not ready.
QString ImJchat::firstWhenReady(std::mutex& mutex, const QList<QString>& list) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The ready check is done under the queue lock together with the peek.
    return !list.isEmpty() && m_bReady ? list.first() : QString();
}

// Worker thread.
void ImJchat::sendToRooms(const QString& text, bool custom, const char* logText)
{
    const std::vector<std::int64_t> rooms = targetRooms();
    for (std::int64_t room : rooms)
        onJchatSendMsg(text, room, custom);
    if (m_nRoomMode == 1)
        qDebug() << logText << int(rooms.size());
}

// Worker thread.
void ImJchat::onJoinChatRoom(std::int64_t room)
{
    try {
        const Jmcpp::RoomInfo info = m_pJClient->getRoomInfo(room).get();
        qDebug() << "room id:" << info.id << "room name:" << QString::fromStdString(info.name)
                 << "room currentMemberCount:" << info.currentMemberCount;
        m_pJClient->enterRoom(room).get();
    } catch (const std::exception& e) {
        qDebug() << libraryText(e);
    }
}

// Worker thread.
void ImJchat::onJchatSendMsg(const QString& text, std::int64_t room, bool custom)
{
    // Checked again for each room, so a disconnection in the middle of a loop stops the rooms that
    // remain.
    if (!m_bReady)
        return;
    try {
        const Jmcpp::TextContent content = m_pJClient->createTextContent(text.toStdString()).get();
        Jmcpp::MessagePtr msg =
            m_pJClient->buildMessage(Jmcpp::ChatId(room), content, Jmcpp::MessageSettings{custom, true});
        // Custom texts are also marked custom on the message itself, besides in its settings.
        if (custom) {
            msg->custom = true;
            qDebug() << "current is custom:" << text;
        }
        // Blocks until the library returns the sent message, which carries its id.
        const Jmcpp::MessagePtr sent = m_pJClient->sendMessage(msg).get();
        qDebug() << "msg id:" << sent->id << " msg send finish";
    } catch (const std::exception& e) {
        qDebug() << libraryText(e);
    }
}

// Worker thread.
void ImJchat::onJchatSendFile(const QString& path, std::int64_t room)
{
    try {
        const Jmcpp::FileContent content = m_pJClient->createFileContent(path.toStdString()).get();
        Jmcpp::MessagePtr msg =
            m_pJClient->buildMessage(Jmcpp::ChatId(room), content, Jmcpp::MessageSettings{true, true});
        const Jmcpp::MessagePtr sent = m_pJClient->sendMessage(msg).get();
        qDebug() << "msg id:" << sent->id;
    } catch (const std::exception& e) {
        qDebug() << libraryText(e);
    }
}

// Worker thread.
void ImJchat::sendFileProc()
{
    while (!m_bStopSendFileThread) {
        QString path;
        // The file worker does not check ready. A file goes to each target room while a client
        // exists and is removed afterwards, whatever each send returned.
        if (firstOf(m_mutexSendFile, m_listSendFile, path) && !path.isNull()) {
            qDebug() << "start send:" << path;
            const std::vector<std::int64_t> rooms = targetRooms();
            for (std::int64_t room : rooms)
                if (m_pJClient)
                    onJchatSendFile(path, room);
            if (m_nRoomMode == 1)
                qDebug() << "size: " << int(rooms.size());
            qDebug() << "finish send:" << path;
            dropFirst(m_mutexSendFile, m_listSendFile);
        }
        pause(300);
    }
}

// Worker thread.
void ImJchat::recvFileProc()
{
    while (!m_bStopRecvFileThread) {
        Jmcpp::MessagePtr msgPtr;
        // Each received file message is fetched and saved, then removed whether or not the save
        // succeeded.
        if (firstOf(m_mutexRecvFile, m_listRecvFile, msgPtr) && msgPtr) {
            saveReceivedFile(msgPtr);
            dropFirst(m_mutexRecvFile, m_listRecvFile);
        }
        pause(300);
    }
}

// Worker thread.
void ImJchat::saveReceivedFile(const Jmcpp::MessagePtr& msgPtr)
{
    const auto* file = std::get_if<Jmcpp::FileContent>(&msgPtr->content);
    if (!file || !m_pJClient)
        return;
    qDebug() << " start recv:" << QString::fromStdString(file->fileName);
    try {
        // The whole file is fetched into memory before anything is written.
        const std::vector<char> bytes = m_pJClient->getResourceData(file->mediaId).get();
        qDebug() << " getResourceData end";
        // The path is the folder, a stamp to the second, an underscore and the cleaned name;
        // unlike ImEasemob::receivedFilePath, a clash here skips the file instead of numbering it.
        const QString path = m_strRecvFileDir + QLatin1Char('/') +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")) +
                             QLatin1Char('_') + safeFileName(file->fileName);
        QFile out(path);
        if (out.exists()) {
            qDebug() << path << " file exists";
            return;
        }
        // NewOnly: never replace a file that appeared meanwhile.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            qDebug() << path << " file open failed";
            return;
        }
        out.write(bytes.data(), qint64(bytes.size()));
        out.close();
        qDebug() << path << " file write suc";
    } catch (const std::exception& e) {
        qDebug() << libraryText(e);
    }
}

// Library thread.
void ImJchat::onLibraryLogined(bool first)
{
    // Callbacks while no lesson is open are dropped, so they never reach the slots; the
    // application's link flag was already updated by the callback.
    if (kezApp::self()->m_bLiveSpaceOpen)
        emit signal_jchatOnLoginSuc(first);
    else
        qDebug() << "m_pJClient->onLogined liveSpace is close";
}

// Library thread.
void ImJchat::onLibraryDisconnected()
{
    kezApp* app = kezApp::self();
    if (app->m_bLiveSpaceOpen) {
        // Set before the signal; the relogin step clears it on its next pass and tries the relogin
        // on the pass after.
        app->m_bNetworkDisconnected = true;
        emit signal_jchatOnDisconnected();
    } else {
        qDebug() << "m_pJClient->onDisconnected liveSpace is close";
    }
}

// Library thread: the receive filter.
void ImJchat::onLibraryMessage(const Jmcpp::MessagePtr& msgPtr)
{
    if (!msgPtr)
        return;
    if (!kezApp::self()->m_bLiveSpaceOpen) {
        qDebug() << "m_pJClient->onMessageReceive liveSpace is close";
        return;
    }
    // Modes 0 and 2 accept their one room, or another message whose receiver is the student id.
    // Mode 1 accepts only its listed rooms, and any other mode accepts every message.
    const std::int64_t room = msgPtr->target.getRoomId();
    if (m_nRoomMode == 0 || m_nRoomMode == 2) {
        qDebug() << "sender userName:" << QString::fromStdString(msgPtr->sender.username)
                 << "receiver userName:" << QString::fromStdString(msgPtr->receiver.username) << "roomId:" << room;
        if (room != m_nJchatRoomId) {
            if (QString::fromStdString(msgPtr->receiver.username) != m_strStudentId) {
                qDebug() << "m_pJClient->onMessageReceive Msg RoomId error";
                return;
            }
            qDebug() << "m_pJClient->onMessageReceive user msg";
        }
    } else if (m_nRoomMode == 1) {
        if (std::find(m_vectorChatRoomId.begin(), m_vectorChatRoomId.end(), room) == m_vectorChatRoomId.end()) {
            qDebug() << "m_pJClient->onMessageReceive Msg RoomId error";
            return;
        }
    }
    const QString sender = QString::fromStdString(msgPtr->sender.username);
    // Only text and file contents are passed on; any other kind of content is dropped here.
    if (const auto* text = std::get_if<Jmcpp::TextContent>(&msgPtr->content)) {
        qDebug() << "onMessageReceive text msg:" << msgPtr->id << sender << QString::fromStdString(text->text);
        emit signal_jchatOnMessageReceive(msgPtr);
    } else if (const auto* file = std::get_if<Jmcpp::FileContent>(&msgPtr->content)) {
        qDebug() << "onMessageReceive file:" << msgPtr->id << sender << QString::fromStdString(file->mediaId)
                 << QString::fromStdString(file->fileName);
        emit signal_jchatOnMessageReceiveFile(msgPtr);
    }
}

void ImJchat::slot_jchatOnLoginSuc(bool firstLogin)
{
    // Stored on the application, so a later back end's onImLogin goes straight to joining.
    kezApp::self()->m_bJchatLoggedIn = true;
    // A first login clears register-login and starts the join. A relogin clears the pending
    // relogin, which also lets a waiting join run.
    if (firstLogin) {
        m_nLoginResult = 1;
        m_bRegisterLoginPending = false;
        qDebug() << "first login suc";
        m_bJoinPending = true;
    } else {
        m_bReloginPending = false;
        // A join still pending makes the back end ready once it has entered the room(s).
        if (!m_bJoinPending)
            m_bReady = true;
        qDebug() << "relogin suc";
    }
}

void ImJchat::requestRelogin()
{
    // The count lets the worker tell a new disconnection from one it has already logged in again
    // for.
    ++m_nDisconnectCount;
    m_bReloginPending = true;
}

void ImJchat::slot_jchatOnDisconnected()
{
    qDebug() << "onDisconnected";
    // Clearing ready stops new sends and makes the queues wait until a relogin or join makes the
    // back end ready again.
    m_bReady = false;
    requestRelogin();
    ToastWidget::instance()->showToast(QStringLiteral("网络异常，请检查网络"), 4);
}

void ImJchat::slot_jchatOnMessageReceiveFile(Jmcpp::MessagePtr msgPtr)
{
    // Only messages with file content are queued; anything else is ignored.
    const auto* file = msgPtr ? std::get_if<Jmcpp::FileContent>(&msgPtr->content) : nullptr;
    if (!file)
        return;
    qDebug() << "slot_jchatOnMessageReceiveFile file:" << msgPtr->id << QString::fromStdString(msgPtr->sender.username)
             << QString::fromStdString(file->fileName) << QString::fromStdString(file->mediaId);
    std::lock_guard<std::mutex> lock(m_mutexRecvFile);
    m_listRecvFile.append(msgPtr);
}
