/*
 * Carries the client's requests as JSON text over a WebSocket to the local classroom service,
 * turning its replies into task results and its pushes into received messages. ServiceLink owns a
 * thread on which a LinkWorker lives. call() posts each request to the client's dispatch thread,
 * where login or connection is checked and the JSON is built, then queues it to the worker. The
 * worker numbers each request, opens the socket on first use, holds requests until it connects,
 * and matches replies by number to their done or failed callbacks, while a timer fails those that
 * wait too long.
 */
#include "JmcppServiceLink.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QWebSocket>
#include <stdexcept>
#include <type_traits>

#include "JmcppLoopback.h"
#include "LocalServiceLink.h"

namespace Jmcpp {

using LocalService::qs;
using LocalService::ss;

namespace {

// 64-bit numbers travel as decimal text: JSON numbers lose them above 2^53.
bool numberOf(const QJsonValue& value, std::int64_t& number)
{
    // Only decimal text parses; a JSON number, which toString does not convert, yields false. For
    // example "9007199254740993" reads exactly, where the same value as a JSON number would be
    // rounded.
    bool ok = false;
    number = value.toString().toLongLong(&ok);
    return ok;
}

UserId userOf(const QJsonObject& object)
{
    return UserId{ss(object.value(QStringLiteral("user"))), ss(object.value(QStringLiteral("appKey")))};
}

QJsonObject userJson(const UserId& user)
{
    return QJsonObject{{QStringLiteral("user"), qs(user.username)}, {QStringLiteral("appKey"), qs(user.appKey)}};
}

QJsonObject roomJson(RoomId room)
{
    return QJsonObject{{QStringLiteral("room"), QString::number(room)}};
}

QJsonObject authJson(const Authorization& auth)
{
    return QJsonObject{{QStringLiteral("appkey"), qs(auth.appkey)},
                       {QStringLiteral("timestamp"), qs(auth.timestamp)},
                       {QStringLiteral("random_str"), qs(auth.random_str)},
                       {QStringLiteral("signature"), qs(auth.signature)}};
}

QJsonObject requestJson(const char* type, QJsonObject fields = QJsonObject())
{
    // A "type" already among the fields is replaced.
    fields.insert(QStringLiteral("type"), QLatin1String(type));
    return fields;
}

QJsonObject loginJson(const std::string& user, const std::string& password, const Authorization& auth)
{
    return requestJson("login", {{QStringLiteral("user"), qs(user)},
                                 {QStringLiteral("password"), qs(password)},
                                 {QStringLiteral("auth"), authJson(auth)}});
}

QJsonObject contentJson(const MessageContent& content)
{
    // Only text and file contents can be sent, and a file travels by its media id alone.
    if (const auto* text = std::get_if<TextContent>(&content))
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("text")}, {QStringLiteral("text"), qs(text->text)}};
    if (const auto* file = std::get_if<FileContent>(&content))
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("file")},
                           {QStringLiteral("mediaId"), qs(file->mediaId)}};
    // Thrown while the request is built inside call()'s job, so it fails the sending task instead
    // of escaping.
    throw std::runtime_error("this content cannot be sent");
}

// Null when the object is not a message.
MessagePtr messageFromJson(const QJsonObject& object)
{
    auto message = std::make_shared<Message>();
    const QJsonObject target = object.value(QStringLiteral("target")).toObject();
    // The id and a room or user target are required; if either is missing or malformed the whole
    // object counts as not a message.
    if (!numberOf(object.value(QStringLiteral("id")), message->id))
        return nullptr;
    RoomId room = 0;
    if (target.contains(QStringLiteral("room"))) {
        // Rooms also come as decimal text, so a room given as a JSON number is rejected.
        if (!numberOf(target.value(QStringLiteral("room")), room))
            return nullptr;
        message->target = ChatId(room);
    } else if (target.value(QStringLiteral("user")).isString()) {
        message->target = ChatId(userOf(target));
    } else {
        return nullptr;
    }
    message->sender = userOf(object.value(QStringLiteral("sender")).toObject());
    message->receiver = userOf(object.value(QStringLiteral("receiver")).toObject());
    const QJsonObject content = object.value(QStringLiteral("content")).toObject();
    const QString kind = content.value(QStringLiteral("kind")).toString();
    // An unknown or missing kind leaves the content empty rather than rejecting the message.
    if (kind == QLatin1String("text")) {
        message->content = TextContent{ss(content.value(QStringLiteral("text")))};
    } else if (kind == QLatin1String("file")) {
        const double size = content.value(QStringLiteral("fileSize")).toDouble();
        // A missing, zero or negative size becomes 0.
        message->content = FileContent{ss(content.value(QStringLiteral("fileName"))), size > 0 ? std::int64_t(size) : 0,
                                       ss(content.value(QStringLiteral("mediaId")))};
    }
    // A missing flag reads as false.
    message->custom = object.value(QStringLiteral("custom")).toBool();
    return message;
}

} // namespace

// ---------------------------------------------------------------- LinkWorker

LinkWorker::LinkWorker(const QUrl& url, ServiceLink& link, std::shared_ptr<Logger> logger)
    : m_url(url), m_link(link), m_pLogger(std::move(logger))
{
    // The timer is the worker's child, so it moves to the link thread with the worker and fires
    // there.
    m_pSweepTimer = new QTimer(this);
    m_pSweepTimer->setInterval(250);
    connect(m_pSweepTimer, &QTimer::timeout, this, &LinkWorker::slot_sweep);
    m_clock.start();
}

LinkWorker::~LinkWorker()
{
    // The socket's signals to the worker are cut first, so aborting it cannot run slot_socketLost
    // and report a loss to the client while the worker is destroyed.
    if (m_pSocket) {
        m_pSocket->disconnect(this);
        m_pSocket->abort();
    }
    // Requests still waiting get an error instead of never completing.
    failAll("the IM client is closing");
}

void LinkWorker::log(const std::string& text) const
{
    if (m_pLogger)
        m_pLogger->info(text);
}

void LinkWorker::request(QJsonObject request, const Done& done, const Failed& failed)
{
    // Each request gets a new sequence number, and its reply is matched back to it by that number.
    const int seq = ++m_nSeq;
    request.insert(QStringLiteral("seq"), seq);
    // The deadline counts from when the request is made, so time spent connecting uses part of it.
    m_pending[seq] = Pending{done, failed, m_clock.elapsed() + kReplyTimeoutMs};
    // The sweep runs only while something waits.
    if (!m_pSweepTimer->isActive())
        m_pSweepTimer->start();
    const QString text = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    // Until the socket opens, requests collect in the outbox and go out in order once it connects.
    if (m_bOpen) {
        m_pSocket->sendTextMessage(text);
        return;
    }
    m_listOutbox.append(text);
    // A socket that exists but is not open is still connecting, so no second one is started.
    if (m_pSocket)
        return;
    // The socket is the worker's child, living on the link thread and deleted with the worker at
    // the latest.
    m_pSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_pSocket->setMaxAllowedIncomingMessageSize(kMaxReplyBytes);
    connect(m_pSocket, &QWebSocket::connected, this, &LinkWorker::slot_connected);
    connect(m_pSocket, &QWebSocket::textMessageReceived, this, &LinkWorker::slot_textMessage);
    connect(m_pSocket, &QWebSocket::disconnected, this, &LinkWorker::slot_socketLost);
    // Both a disconnect and an error lead to slot_socketLost, which is why that slot tolerates
    // being reached twice for one loss.
    connect(m_pSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &LinkWorker::slot_socketLost);
    // Marks the start of this attempt, which slot_sweep measures against kConnectTimeoutMs.
    m_nConnectStarted = m_clock.elapsed();
    m_pSocket->open(m_url);
}

void LinkWorker::close()
{
    // Clearing the member first means the next request starts a fresh socket.
    QWebSocket* socket = m_pSocket;
    m_pSocket = nullptr;
    m_bOpen = false;
    m_listOutbox.clear();
    if (socket) {
        socket->disconnect(this);
        // The socket deletes itself once its close completes.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        socket->close();
    }
    // Every waiting request, including those still in the outbox, fails with this reason.
    failAll("logged out");
}

void LinkWorker::dropSocket()
{
    QWebSocket* socket = m_pSocket;
    m_pSocket = nullptr;
    m_bOpen = false;
    m_listOutbox.clear();
    if (!socket)
        return;
    // Disconnecting first keeps abort from re-entering slot_socketLost.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void LinkWorker::failAll(const char* reason)
{
    // The map is swapped out before any callback runs, so a callback that starts a new request
    // adds it to a fresh map and this call cannot fail it.
    std::map<int, Pending> pending;
    pending.swap(m_pending);
    m_pSweepTimer->stop();
    for (auto& entry : pending)
        entry.second.failed(std::make_exception_ptr(std::runtime_error(reason)));
}

void LinkWorker::slot_connected()
{
    m_bOpen = true;
    // Copied and cleared before sending, so the outbox ends empty whatever sending does; requests
    // leave in the order they were made.
    const QList<QString> outbox = m_listOutbox;
    m_listOutbox.clear();
    for (const QString& text : outbox)
        m_pSocket->sendTextMessage(text);
}

void LinkWorker::slot_socketLost()
{
    if (!m_pSocket)
        return; // error and disconnected both come for one loss
    // Read before dropSocket, which resets m_bOpen and the socket pointer.
    const bool wasOpen = m_bOpen;
    log("IM service link lost: " + m_pSocket->errorString().toStdString());
    dropSocket();
    // A socket that never opened means the service was unreachable; only the loss of an open
    // connection is reported to the client as a disconnect.
    failAll(wasOpen ? "the connection to the IM server was lost" : "cannot reach the IM server");
    if (wasOpen)
        m_link.onLost();
}

void LinkWorker::slot_sweep()
{
    const qint64 now = m_clock.elapsed();
    // A socket still not open after kConnectTimeoutMs is given up, failing every waiting request,
    // not only the late ones.
    if (m_pSocket && !m_bOpen && now - m_nConnectStarted > kConnectTimeoutMs) {
        log("IM service link: no connection");
        dropSocket();
        failAll("cannot reach the IM server");
        return;
    }
    std::vector<Failed> late;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // A request fails at the first sweep at or after its deadline: with a deadline at 10000 ms
        // on the clock and sweeps at 9900 and 10150, it fails at 10150.
        if (it->second.deadline > now) {
            ++it;
            continue;
        }
        late.push_back(std::move(it->second.failed));
        it = m_pending.erase(it);
    }
    // Late entries are erased and the timer stopped before any callback runs, so the callbacks see
    // a consistent map.
    if (m_pending.empty())
        m_pSweepTimer->stop();
    for (const Failed& failed : late)
        failed(std::make_exception_ptr(std::runtime_error("the IM server did not answer")));
}

void LinkWorker::slot_textMessage(const QString& text)
{
    // Text that is not a JSON object parses to an empty object, which has no type and is dropped
    // below.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    // Pushed messages carry no seq and go to the client regardless of what is pending.
    if (type == QLatin1String("message")) {
        m_link.onPush(message);
        return;
    }
    if (type != QLatin1String("reply")) {
        log("IM service link: unknown message dropped");
        return;
    }
    // A missing seq reads as -1; a reply matching no waiting request, such as one the sweep
    // already failed, is ignored.
    const auto it = m_pending.find(message.value(QStringLiteral("seq")).toInt(-1));
    if (it == m_pending.end())
        return; // answered after its time-out
    // Removed before calling back, so each reply completes its request once.
    const Pending pending = std::move(it->second);
    m_pending.erase(it);
    const QJsonValue code = message.value(QStringLiteral("code"));
    // The code must be a JSON number: 0 means success, and any other value becomes a
    // ServerException carrying the reply's error text.
    if (!code.isDouble()) {
        pending.failed(std::make_exception_ptr(std::runtime_error("unreadable reply of the IM server")));
    } else if (code.toInt() != 0) {
        pending.failed(
            std::make_exception_ptr(ServerException(code.toInt(), ss(message.value(QStringLiteral("error"))))));
    } else {
        // The converter may throw, for example on a reply without a readable message; it throws
        // before setting the value, so the promise can still take the failure.
        try {
            pending.done(message);
        } catch (...) {
            pending.failed(std::current_exception());
        }
    }
}

// ---------------------------------------------------------------- ServiceLink

ServiceLink::ServiceLink(Client& client, const QUrl& url) : m_client(client)
{
    // Created without a parent, as moveToThread requires, and owned by its thread from here on.
    m_pWorker = new LinkWorker(url, *this, client.configuration().logger);
    m_pWorker->moveToThread(&m_thread);
    // The worker and its socket end on their own thread, failing what still waits.
    QObject::connect(&m_thread, &QThread::finished, m_pWorker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("jmcpp link"));
    m_thread.start();
}

ServiceLink::~ServiceLink()
{
    // Blocks until the link thread has stopped, after which the worker no longer calls into this
    // object.
    m_thread.quit();
    m_thread.wait();
}

QUrl ServiceLink::urlFromEnvironment(Logger* logger)
{
    bool rejected = false;
    // Only a rejected value is logged; the caller decides from the returned URL which server to
    // use.
    const QUrl url = LocalService::urlFromEnvironment("KEZ_JM_LINK", rejected);
    if (rejected && logger)
        logger->error("KEZ_JM_LINK is not a ws://127.0.0.1:PORT URL, using the in-process server");
    return url;
}

template <class T>
Task<T> ServiceLink::call(Needs needs, std::function<QJsonObject()> makeRequest,
                          std::function<T(const QJsonObject&)> convert)
{
    // Shared by both callbacks so whichever runs completes the task; every path on the worker
    // removes a request before calling back, so only one of them runs.
    auto promise = std::make_shared<std::promise<T>>();
    Task<T> task = promise->get_future();
    LinkWorker::Failed failed = [promise](std::exception_ptr error) { promise->set_exception(error); };
    LinkWorker::Done done = [promise, convert](const QJsonObject& reply) {
        // For void tasks the converter runs only for its side effects, such as opening the
        // session, before the value is set.
        if constexpr (std::is_void_v<T>) {
            convert(reply);
            promise->set_value();
        } else {
            promise->set_value(convert(reply));
        }
    };
    // Started on the dispatch thread, so that a refusal before any network
    // also completes on a library thread.
    m_client.post(0, [this, needs, makeRequest, done, failed]() {
        try {
            // Checked when the job runs, not when call() was made, so a logout in between is seen.
            if (needs == Needs::Login && !m_client.isLogined())
                throw ServerException(LoopbackServer::kNotLoggedIn, "not logged in");
            if (needs == Needs::Connection)
                m_client.requireConnection();
            // makeRequest runs here, on the dispatch thread, and anything it throws fails the task
            // below.
            const QJsonObject request = makeRequest();
            LinkWorker* worker = m_pWorker;
            // The worker is touched only on its own thread, so the request is queued to it.
            QMetaObject::invokeMethod(
                worker, [worker, request, done, failed]() { worker->request(request, done, failed); },
                Qt::QueuedConnection);
        } catch (...) {
            // Completes the task on the dispatch thread without contacting the service.
            failed(std::current_exception());
        }
    });
    return task;
}

Task<void> ServiceLink::registers(const std::string& userName, const std::string& password, const Authorization& auth,
                                  const UserInfoParam& info)
{
    const QJsonObject request = requestJson("register", {{QStringLiteral("user"), qs(userName)},
                                                         {QStringLiteral("password"), qs(password)},
                                                         {QStringLiteral("nickname"), qs(info.nickname)},
                                                         {QStringLiteral("auth"), authJson(auth)}});
    // Needs nothing, so registering works before any login.
    return call<void>(
        Needs::Nothing, [request]() { return request; }, [](const QJsonObject&) {});
}

Task<std::vector<MessagePtr>> ServiceLink::login(const std::string& userName, const std::string& password,
                                                 const Authorization& auth)
{
    const QJsonObject request = loginJson(userName, password, auth);
    return call<std::vector<MessagePtr>>(
        Needs::Nothing, [request]() { return request; },
        [this, userName, password, auth](const QJsonObject&) {
            // Opens the session inside the converter, on the link thread and before the value is
            // set, so whoever waits on the task finds the client logged in; no offline messages
            // are ever returned.
            m_client.sessionOpened(userName, password, auth.appkey);
            return std::vector<MessagePtr>();
        });
}

Task<void> ServiceLink::relogin(const Authorization& auth)
{
    // Needs an active login; the stored user and password are read when the job runs and sent as
    // an ordinary login request.
    return call<void>(
        Needs::Login,
        [this, auth]() {
            std::string user, password;
            m_client.credentials(user, password);
            return loginJson(user, password, auth);
        },
        [this](const QJsonObject&) { m_client.sessionReopened(); });
}

Task<UserInfo> ServiceLink::getUserInfo(const UserId& userId)
{
    const QJsonObject request = requestJson("userInfo", userJson(userId));
    return call<UserInfo>(
        Needs::Connection, [request]() { return request; },
        [](const QJsonObject& reply) {
            // User and app key come from the reply, not from the request.
            return UserInfo{userOf(reply), ss(reply.value(QStringLiteral("nickname")))};
        });
}

Task<RoomInfo> ServiceLink::getRoomInfo(RoomId roomId)
{
    const QJsonObject request = requestJson("roomInfo", roomJson(roomId));
    return call<RoomInfo>(
        Needs::Connection, [request]() { return request; },
        [roomId](const QJsonObject& reply) {
            RoomInfo info;
            // Falls back to the requested id when the reply's room is missing or not decimal text;
            // a missing member count reads as 0.
            if (!numberOf(reply.value(QStringLiteral("room")), info.id))
                info.id = roomId;
            info.name = ss(reply.value(QStringLiteral("name")));
            info.currentMemberCount = reply.value(QStringLiteral("memberCount")).toInt();
            return info;
        });
}

Task<void> ServiceLink::enterRoom(RoomId roomId, bool enter)
{
    const QJsonObject request = requestJson(enter ? "enterRoom" : "leaveRoom", roomJson(roomId));
    return call<void>(
        Needs::Connection, [request]() { return request; }, [](const QJsonObject&) {});
}

Task<FileContent> ServiceLink::createFileContent(const std::string& filePath)
{
    // The file is read on the dispatch thread, as the upload starts.
    return call<FileContent>(
        Needs::Connection,
        [filePath]() {
            QFile file(qs(filePath));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read file " + filePath);
            // The size is checked before reading, so an oversized file is never loaded; its bytes
            // travel base64-encoded in the request.
            if (file.size() > kMaxUploadBytes)
                throw std::runtime_error("file larger than 8 MB: " + filePath);
            const QByteArray bytes = file.readAll();
            return requestJson("upload", {{QStringLiteral("fileName"), QFileInfo(file).fileName()},
                                          {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())}});
        },
        [](const QJsonObject& reply) {
            // The size arrives as a JSON number and is truncated to an integer.
            return FileContent{ss(reply.value(QStringLiteral("fileName"))),
                               std::int64_t(reply.value(QStringLiteral("fileSize")).toDouble()),
                               ss(reply.value(QStringLiteral("mediaId")))};
        });
}

Task<MessagePtr> ServiceLink::sendMessage(const MessagePtr& message)
{
    return call<MessagePtr>(
        Needs::Connection,
        [message]() {
            // A target that is not a room holds a user, so getUserId is non-null here.
            const QJsonObject target = message->target.isRoom() ? roomJson(message->target.getRoomId())
                                                                : userJson(*message->target.getUserId());
            return requestJson("send", {{QStringLiteral("message"),
                                         QJsonObject{{QStringLiteral("target"), target},
                                                     {QStringLiteral("content"), contentJson(message->content)},
                                                     {QStringLiteral("custom"), message->custom}}}});
        },
        [](const QJsonObject& reply) {
            // The result is a new message built from the reply, with the server's id and sender,
            // not the object passed in.
            MessagePtr sent = messageFromJson(reply.value(QStringLiteral("message")).toObject());
            if (!sent)
                throw std::runtime_error("unreadable reply of the IM server");
            return sent;
        });
}

Task<std::vector<char>> ServiceLink::getResourceData(const std::string& mediaId)
{
    const QJsonObject request = requestJson("resource", {{QStringLiteral("mediaId"), qs(mediaId)}});
    return call<std::vector<char>>(
        Needs::Connection, [request]() { return request; },
        [](const QJsonObject& reply) {
            // The data arrives as base64 text and is decoded to raw bytes.
            const QByteArray bytes = QByteArray::fromBase64(reply.value(QStringLiteral("data")).toString().toLatin1());
            return std::vector<char>(bytes.begin(), bytes.end());
        });
}

void ServiceLink::logout()
{
    LinkWorker* worker = m_pWorker;
    // Queued to the link thread; every request still waiting there fails with "logged out".
    QMetaObject::invokeMethod(
        worker, [worker]() { worker->close(); }, Qt::QueuedConnection);
}

void ServiceLink::onPush(const QJsonObject& message)
{
    // Runs on the link thread; pushes that do not parse as a message are dropped.
    const MessagePtr received = messageFromJson(message.value(QStringLiteral("message")).toObject());
    if (received)
        m_client.deliver(received);
}

void ServiceLink::onLost()
{
    // Reached only when an open connection was lost.
    m_client.deliverDisconnect();
}

} // namespace Jmcpp
