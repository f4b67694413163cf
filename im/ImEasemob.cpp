/*
 * Drives chat through a hidden web page. Each request is a compact JSON object with a type and a
 * time stamp sent to the page, and each report comes back as JSON to slot_recvJsMsg. The panel's
 * calls only set flags or append to mutex-guarded queues. One worker thread polls about every 300
 * ms: it sends the login once the page has loaded, joins the room(s), then sends the first queued
 * text, custom text and file, removing each only after it went out. Page reports move the state
 * from login pending to join pending to ready and back to not ready; received files are announced
 * and downloaded.
 */
#include "ImEasemob.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "HttpBase.h"
#include "ToastWidget.h"
#include "WebImWidget.h"
#include "kezApp.h"

ImEasemob::ImEasemob()
{
    kezApp* app = kezApp::self();
    m_strUserName = app->m_strImUserName;
    m_strPassword = app->m_strImPassword;
    m_strNickname = app->m_strStudentName;
    m_nRoomMode = app->m_nRoomMode;
    m_strRoomId = app->m_strEasemobRoomId;
    m_vectorRoomId = app->m_vectorEasemobRoomId;
    m_strToken = app->m_strEasemobToken;
    m_strRecvFileDir = app->m_strImRecvFileDir;

    // Made before the worker starts, since the worker reads its m_bPageLoaded and sends everything
    // through it.
    m_pWebImWidget = new WebImWidget;
    connect(m_pWebImWidget, &WebImWidget::signal_receiveJsMsg, this, &ImEasemob::slot_recvJsMsg);
    // Runs until the destructor sets m_bStopThread.
    m_thrdChatSendMsg = std::thread(&ImEasemob::thrdInitChatSendMsgProc, this);
    qDebug() << "ImEasemob::ImEasemob" << "new ImEasemob";
}

ImEasemob::~ImEasemob()
{
    qDebug() << "start exit ImEasemob";
    m_bStopThread = true;
    // An upload waiting for its reply would otherwise hold the window open.
    m_uploadClient.abort();
    // Joined before the quit and logout messages are sent. The worker's last step releases the
    // upload manager on its own thread.
    if (m_thrdChatSendMsg.joinable())
        m_thrdChatSendMsg.join();
    // Mode 1 uses the room list, modes 0 and 2 the single room, and any other mode quits no room;
    // toRooms makes the same split.
    if (m_nRoomMode == 1) {
        for (const QString& room : m_vectorRoomId)
            sendQuitRoom(room);
        qDebug() << " QuitRoom count: " << m_vectorRoomId.size();
    } else if (m_nRoomMode == 0 || m_nRoomMode == 2) {
        sendQuitRoom(m_strRoomId);
        qDebug() << "QuitRoom id:" << m_strRoomId;
    }
    sendObject({{QStringLiteral("type"), QStringLiteral("logout")}});
    // Deleted last, because every sendObject call above goes through it.
    delete m_pWebImWidget;
    m_pWebImWidget = nullptr;
    qDebug() << "exit ImEasemob suc...";
}

// ------------------------------------------------------------ operations

void ImEasemob::onImLogin()
{
    // Only a flag: the worker sends the login once the page has loaded and resends it on every
    // pass until the page's successful login report clears the flag.
    m_bLoginPending = true;
}

QString ImEasemob::onImGetUserInfo(QString userName)
{
    // Returns the user name itself as the display name, or an empty string while not ready.
    return m_bReady ? userName : QString();
}

void ImEasemob::onImSendMsg(QString text)
{
    if (!m_bReady)
        return;
    // Appended under the queue's mutex; the worker peeks at the first item and removes it only
    // after it has been sent.
    std::lock_guard<std::mutex> lock(m_mutexTextMsg);
    m_listTextMsg.append(text);
}

void ImEasemob::onImSendCustomMsg(QString text)
{
    if (!m_bReady)
        return;
    std::lock_guard<std::mutex> lock(m_mutexCustomMsg);
    m_listCustomMsg.append(text);
}

void ImEasemob::onImSendFile(QString filePath)
{
    if (!m_bReady)
        return;
    // Name and size are taken now, at queue time, and travel in the file message; a file that does
    // not exist gives size 0.
    const QFileInfo info(filePath);
    std::lock_guard<std::mutex> lock(m_mutexSendFile);
    m_listSendFile.append({filePath, info.fileName(), QString::number(info.size())});
}

void ImEasemob::onJchatSendUserMsg(QString userName, QString text, bool, Jmcpp::UserId)
{
    if (!m_bReady)
        return;
    // Sent straight to the page on the calling thread as a single chat addressed to userName,
    // without going through the worker.
    sendObject({{QStringLiteral("type"), QStringLiteral("sendText")},
                {QStringLiteral("msg"), text},
                {QStringLiteral("toID"), userName},
                {QStringLiteral("chatType"), QStringLiteral("singleChat")},
                {QStringLiteral("nickname"), m_strNickname},
                {QStringLiteral("ext"), ext("text")}});
}

void ImEasemob::onImGetRoomsMember()
{
    if (!m_bReady)
        return;
    // Mode 0 asks for its one room at once. Mode 1 leaves the requests to the worker, which spaces
    // them 200 ms apart. Mode 2 and other modes ask nothing.
    if (m_nRoomMode == 0)
        sendMembersRequest(m_strRoomId);
    else if (m_nRoomMode == 1)
        m_bRoomsMemberPending = true;
}

// ------------------------------------------------------------ messages to the page

void ImEasemob::sendObject(QJsonObject object)
{
    // Every message to the page carries the local time as hhmmss; for example, 14:05:09 becomes
    // 140509.
    object.insert(QStringLiteral("timeStamp"), QTime::currentTime().toString(QStringLiteral("hhmmss")));
    m_pWebImWidget->sendToJsData(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QJsonObject ImEasemob::ext(const char* msgType) const
{
    // The ext object tells receivers the sender's nickname and whether this is text or a file;
    // slot_recvJsMsg reads the same keys on arrival.
    return {{QStringLiteral("nickname"), m_strNickname}, {QStringLiteral("msgType"), QString::fromLatin1(msgType)}};
}

void ImEasemob::sendJoinRoom(const QString& roomId)
{
    sendObject({{QStringLiteral("type"), QStringLiteral("joinRoom")}, {QStringLiteral("roomId"), roomId}});
}

void ImEasemob::sendQuitRoom(const QString& roomId)
{
    sendObject({{QStringLiteral("type"), QStringLiteral("quitRoom")}, {QStringLiteral("roomId"), roomId}});
}

void ImEasemob::sendMembersRequest(const QString& roomId)
{
    sendObject({{QStringLiteral("type"), QStringLiteral("getRoomsMember")}, {QStringLiteral("roomId"), roomId}});
}

void ImEasemob::sendRoomText(const QString& text, const QString& roomId)
{
    sendObject({{QStringLiteral("type"), QStringLiteral("sendText")},
                {QStringLiteral("msg"), text},
                {QStringLiteral("toID"), roomId},
                {QStringLiteral("chatType"), QStringLiteral("chatRoom")},
                {QStringLiteral("ext"), ext("text")}});
}

void ImEasemob::sendRoomFile(const QString& fileName, const QString& fileSize, const QString& uuid,
                             const QString& roomId)
{
    // A file goes out as a text message with an empty msg. Receivers tell it apart by ext msgType
    // "file" and take the name, size and uuid from ext.
    QJsonObject fileExt = ext("file");
    fileExt.insert(QStringLiteral("fileName"), fileName);
    fileExt.insert(QStringLiteral("fileSize"), fileSize);
    fileExt.insert(QStringLiteral("uuid"), uuid);
    sendObject({{QStringLiteral("type"), QStringLiteral("sendText")},
                {QStringLiteral("msg"), QString()},
                {QStringLiteral("toID"), roomId},
                {QStringLiteral("chatType"), QStringLiteral("chatRoom")},
                {QStringLiteral("ext"), fileExt}});
}

// ------------------------------------------------------------ worker

void ImEasemob::toRooms(const std::function<void(const QString&)>& send, const char* logText)
{
    // Mode 2 sends to the single room, just as mode 0 does. In mode 1 an empty room list sends
    // nothing but still logs a count of 0.
    if (m_nRoomMode == 1) {
        for (const QString& room : m_vectorRoomId) {
            send(room);
            pause(200);
        }
        qDebug() << logText << m_vectorRoomId.size();
    } else if (m_nRoomMode == 0 || m_nRoomMode == 2) {
        send(m_strRoomId);
    }
}

void ImEasemob::thrdInitChatSendMsgProc()
{
    while (!m_bStopThread) {
        // Until the page has loaded, the login stays pending while the rest of the pass still
        // runs.
        if (m_bLoginPending && m_pWebImWidget->m_bPageLoaded) {
            sendObject({{QStringLiteral("type"), QStringLiteral("login")},
                        {QStringLiteral("user"), m_strUserName},
                        {QStringLiteral("pwd"), m_strPassword}});
            pause(1000);
        }
        // The join is resent on every pass until the page reports a successful joinRoom. In mode 1
        // each pass costs about 200 ms per room plus 1000 ms.
        if (m_bJoinPending) {
            toRooms([this](const QString& room) { sendJoinRoom(room); },
                    "onJoinChatRoom finish m_vectorEasemobRoomId size: ");
            pause(1000);
        }
        // At most one item from each queue per pass, so a backlog drains at one text, one custom
        // text and one file per pass.
        sendPendingText();
        sendPendingCustom();
        sendPendingFile();
        if (m_bRoomsMemberPending) {
            // Uses the room list whatever the mode; only mode 1 sets this flag.
            for (const QString& room : m_vectorRoomId) {
                sendMembersRequest(room);
                pause(200);
            }
            m_bRoomsMemberPending = false;
        }
        pause(300);
    }
    // Released here because the first upload made the manager on this thread.
    m_uploadClient.releaseManager();
}

void ImEasemob::sendPendingText()
{
    QString text;
    // Peek, send, then remove: the text stays queued while it goes out and is removed only after
    // every room got it. While not ready, the queue is left untouched for a later pass.
    if (!m_bReady || !firstOf(m_mutexTextMsg, m_listTextMsg, text))
        return;
    toRooms([&](const QString& room) { sendRoomText(text, room); }, "SendMsg m_vectorEasemobRoomId size: ");
    dropFirst(m_mutexTextMsg, m_listTextMsg);
}

void ImEasemob::sendPendingCustom()
{
    QString text;
    if (!m_bReady || !firstOf(m_mutexCustomMsg, m_listCustomMsg, text))
        return;
    // Each custom text goes to all target rooms three times, about 1000 ms apart, so one item
    // holds the worker for at least 3 s.
    for (int i = 0; i < 3; ++i) {
        toRooms([&](const QString& room) { sendRoomText(text, room); },
                "SendCustomMsg m_vectorEasemobRoomId size: ");
        pause(1000);
    }
    dropFirst(m_mutexCustomMsg, m_listCustomMsg);
}

void ImEasemob::sendPendingFile()
{
    ImSendFileInfo info;
    // Unlike the text queues, this queue is taken without checking m_bReady.
    if (!firstOf(m_mutexSendFile, m_listSendFile, info))
        return;
    qDebug() << "start send:" << info.strFilePath;
    // Outside modes 0 to 2 nothing is uploaded, but the item is still removed below.
    if (m_nRoomMode >= 0 && m_nRoomMode <= 2) {
        // Blocks this worker until the reply arrives, the destructor aborts the upload, or the
        // upload time-out passes; no text goes out meanwhile.
        m_uploadClient.startUploadFile(info.strFilePath, g_strUrlImChatFiles, m_strToken);
        const QString uuid = m_uploadClient.m_strUuid;
        // An empty uuid means the upload failed; the file is logged and dropped, not retried.
        if (uuid.isEmpty()) {
            qDebug() << "upload file failed:" << info.strFilePath;
        } else {
            toRooms([&](const QString& room) { sendRoomFile(info.strFileName, info.strFileSize, uuid, room); },
                    "size: ");
        }
    }
    qDebug() << "finish send:" << info.strFilePath;
    dropFirst(m_mutexSendFile, m_listSendFile);
}

// ------------------------------------------------------------ messages from the page

void ImEasemob::slot_recvJsMsg(QString strJson)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(strJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qDebug() << "ImEasemob::slot_recvJsMsg" << "json parse error";
        return;
    }
    const QJsonObject object = doc.object();
    const QString type = object.value(QStringLiteral("type")).toString();
    // A missing code reads as 0, which matches none of the checks that require code 1.
    const int code = object.value(QStringLiteral("code")).toInt(0);
    // A successful login only moves on to the join step; ready comes with the join report.
    if (type == QLatin1String("login") && code == 1) {
        m_bLoginPending = false;
        m_bJoinPending = true;
    } else if (type == QLatin1String("joinRoom") && code == 1) {
        m_bJoinPending = false;
        m_bReady = true;
    } else if (type == QLatin1String("quitRoom")) {
        m_bReady = false;
    } else if (type == QLatin1String("recvOffline") && code == 1) {
        m_bReady = false;
        const QString text = QStringLiteral("聊天服务连接断开");
        ToastWidget::instance()->showToast(text, 4);
        qDebug().noquote() << text;
    } else if (type == QLatin1String("recvOnline") && code == 1) {
        m_bReady = true;
        const QString text = QStringLiteral("聊天服务重新连接成功");
        ToastWidget::instance()->showToast(text, 4);
        qDebug().noquote() << text;
    } else if (type == QLatin1String("recvText") && code == 1) {
        const QJsonObject msg = object.value(QStringLiteral("msg")).toObject();
        const QJsonObject msgExt = msg.value(QStringLiteral("ext")).toObject();
        const QString from = msg.value(QStringLiteral("from")).toString();
        const QString to = msg.value(QStringLiteral("to")).toString();
        const QString data = msg.value(QStringLiteral("data")).toString();
        const QString nickname = msgExt.value(QStringLiteral("nickname")).toString();
        const QString msgType = msgExt.value(QStringLiteral("msgType")).toString();
        qDebug() << "recvText info:" << msgType << from << nickname << to << data;
        // A file message is announced to the panel and downloaded at once; its size is passed on
        // as received, without any check.
        if (msgType == QLatin1String("file")) {
            const QString fileName = msgExt.value(QStringLiteral("fileName")).toString();
            const QString uuid = msgExt.value(QStringLiteral("uuid")).toString();
            emit signal_onEasemobRecvFileMsg(from, fileName, msgExt.value(QStringLiteral("fileSize")).toString(),
                                             uuid, nickname);
            downloadRecvFile(uuid, fileName);
        } else {
            emit signal_onEasemobRecvMsg(from, data, nickname);
        }
    }
}

QString ImEasemob::receivedFilePath(const QString& dir, const QString& stamp, const QString& fileName)
{
    // The name comes from another member: no folder part may leave the received-files folder.
    QString base = QFileInfo(QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // Example: ..\..\x.txt becomes ../../x.txt and then x.txt. An empty name, or one that ends in
    // a slash or is . or .., becomes "file".
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("file");
    const QString first = dir + QLatin1Char('/') + stamp + QLatin1Char('_') + base;
    QString path = first;
    const QFileInfo info(base);
    // For report.tar.gz the suffix is .gz and the stem is report.tar; for a name without a dot the
    // suffix is empty and the stem is the whole name.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = suffix.isEmpty() ? base : base.left(base.size() - suffix.size());
    // Example: with stamp S and name a.txt, if dir/S_a.txt exists, the next try is dir/S_a
    // (1).txt, then (2), and so on until a name is free.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = QStringLiteral("%1/%2_%3 (%4)%5").arg(dir, stamp, stem).arg(n).arg(suffix);
    return path;
}

void ImEasemob::downloadRecvFile(const QString& uuid, const QString& fileName)
{
    // The uuid comes from another member: encoded, it stays one path segment.
    const QString url = g_strUrlImChatFiles + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(uuid));
    // Creates the folder and any missing parents before the path is chosen.
    QDir().mkpath(m_strRecvFileDir);
    // The stamp has second resolution; two files with the same name in one second get separate
    // names from receivedFilePath's counter.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
    // The token used for uploads also authorizes the download.
    m_downloadClient.downloadFile(url, receivedFilePath(m_strRecvFileDir, stamp, fileName), m_strToken);
}
