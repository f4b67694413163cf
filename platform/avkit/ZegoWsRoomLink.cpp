/*
 * Keeps one WebSocket to the classroom service for the room last logged into, and turns its JSON
 * messages into sink reports and barrage callbacks. login opens a socket, slot_connected sends the
 * login message, and onLoginReply marks the socket joined; until then every other message is
 * dropped. A lost socket fails pending barrages, reports the outage once and retries while a room
 * is still wanted. logout and a kick-out clear the room ID, which ends the retries. m_streams
 * keeps the set last reported, so a reconnect reports only the differences.
 */
#include "ZegoWsRoomLink.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <algorithm>
#include <vector>

#include "LocalServiceLink.h"

namespace ZEGO {
namespace EXPRESS {

using LocalService::qs;
using LocalService::ss;

ZegoWsRoomLink::ZegoWsRoomLink(const QUrl& url, ZegoRoomLinkSink& sink, QObject* parent)
    : QObject(parent), m_url(url), m_sink(sink)
{
    // Both timers are armed by hand: the handshake limit once per socket in openSocket, the retry
    // delay once per loss in slot_socketLost.
    m_retryTimer.setSingleShot(true);
    m_handshakeTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &ZegoWsRoomLink::slot_retry);
    // A service that accepts the connection but never answers counts as lost.
    connect(&m_handshakeTimer, &QTimer::timeout, this, &ZegoWsRoomLink::slot_socketLost);
}

ZegoWsRoomLink::~ZegoWsRoomLink()
{
    dropSocket();
}

QUrl ZegoWsRoomLink::urlFromEnvironment()
{
    bool rejected = false;
    // rejected is set only for a value that is present but refused; an unset variable returns an
    // invalid URL with no log line.
    const QUrl url = LocalService::urlFromEnvironment("KEZ_AV_ROOM_LINK", rejected);
    if (rejected)
        qDebug() << "ZegoWsRoomLink: KEZ_AV_ROOM_LINK is not a ws://127.0.0.1:PORT URL, using the in-process rooms";
    return url;
}

void ZegoWsRoomLink::login(const std::string& roomID, const ZegoUser& user)
{
    // The old socket, its retry and its waiting barrages go first, so nothing from the previous
    // room reaches the new room's callbacks.
    dropSocket();
    m_retryTimer.stop();
    failPendingBarrages();
    m_strRoomId = roomID;
    m_user = user;
    // Emptied so the first login reply reports every stream it lists as added.
    m_streams.clear();
    m_bInterrupted = false;
    m_nRetryMs = kFirstRetryMs;
    // CONNECTING goes out before the socket opens; CONNECTED comes only from onLoginReply.
    m_sink.linkRoomState(roomID, ZEGO_ROOM_STATE_CONNECTING, 0);
    openSocket();
}

void ZegoWsRoomLink::logout(const std::string& roomID)
{
    // A logout naming a room other than the current one changes nothing.
    if (roomID != m_strRoomId)
        return;
    m_strRoomId.clear();
    m_retryTimer.stop();
    m_streams.clear();
    failPendingBarrages();
    // Only a joined socket gets a logout message; a socket still connecting or awaiting its login
    // reply is aborted.
    if (m_bJoined) {
        const QJsonObject message{{QStringLiteral("type"), QStringLiteral("logout")},
                                  {QStringLiteral("room"), qs(roomID)}};
        closeGracefully(QJsonDocument(message).toJson(QJsonDocument::Compact));
    } else {
        dropSocket();
    }
    m_sink.linkRoomState(roomID, ZEGO_ROOM_STATE_DISCONNECTED, 0);
}

void ZegoWsRoomLink::sendBarrage(const std::string& roomID, const std::string& message,
                                 ZegoIMSendBarrageMessageCallback callback)
{
    // A barrage fails at once, before any sequence number is taken, when no room is joined or the
    // room differs.
    if (roomID.empty() || roomID != m_strRoomId || !m_bJoined) {
        if (callback)
            callback(kNotInRoomError, std::string());
        return;
    }
    // Numbers keep rising for the link's whole life, so each reply matches at most one callback; a
    // barrage without a callback is sent but not tracked.
    const int seq = ++m_nBarrageSeq;
    if (callback)
        m_pendingBarrages[seq] = std::move(callback);
    send(QJsonObject{{QStringLiteral("type"), QStringLiteral("barrage")},
                     {QStringLiteral("room"), qs(roomID)},
                     {QStringLiteral("seq"), seq},
                     {QStringLiteral("message"), qs(message)}});
}

void ZegoWsRoomLink::openSocket()
{
    m_pSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_pSocket, &QWebSocket::connected, this, &ZegoWsRoomLink::slot_connected);
    connect(m_pSocket, &QWebSocket::textMessageReceived, this, &ZegoWsRoomLink::slot_textMessage);
    connect(m_pSocket, &QWebSocket::disconnected, this, &ZegoWsRoomLink::slot_socketLost);
    // QWebSocket::error is overloaded, so the overload taking SocketError is picked explicitly.
    connect(m_pSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &ZegoWsRoomLink::slot_socketLost);
    m_handshakeTimer.start(kHandshakeTimeoutMs);
    m_pSocket->open(m_url);
}

void ZegoWsRoomLink::dropSocket()
{
    m_handshakeTimer.stop();
    m_bJoined = false;
    if (!m_pSocket)
        return;
    QWebSocket* socket = m_pSocket;
    m_pSocket = nullptr;
    // m_pSocket is already null and the socket is cut off from this object, so the abort raises no
    // slot_socketLost.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ZegoWsRoomLink::closeGracefully(const QByteArray& lastMessage)
{
    m_handshakeTimer.stop();
    m_bJoined = false;
    QWebSocket* socket = m_pSocket;
    m_pSocket = nullptr;
    if (!socket)
        return;
    // The socket lives on until the close handshake ends, so the last
    // message is not thrown away with it; nothing of it reaches the sink.
    socket->disconnect(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // A service that never completes the close still gets the socket deleted after 5000 ms; the
    // timer is tied to the socket, so it goes away if the socket is deleted first.
    QTimer::singleShot(kHandshakeTimeoutMs, socket, &QObject::deleteLater);
    socket->sendTextMessage(QString::fromUtf8(lastMessage));
    socket->close();
}

void ZegoWsRoomLink::send(const QJsonObject& message)
{
    if (m_pSocket)
        m_pSocket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void ZegoWsRoomLink::failPendingBarrages()
{
    // The map is swapped out first, so a callback that logs in or sends another barrage works on
    // an empty map rather than the one being walked.
    std::map<int, ZegoIMSendBarrageMessageCallback> pending;
    pending.swap(m_pendingBarrages);
    for (auto& entry : pending)
        entry.second(kNotInRoomError, std::string());
}

void ZegoWsRoomLink::slot_connected()
{
    m_handshakeTimer.stop();
    send(QJsonObject{{QStringLiteral("type"), QStringLiteral("login")},
                     {QStringLiteral("room"), qs(m_strRoomId)},
                     {QStringLiteral("userId"), qs(m_user.userID)},
                     {QStringLiteral("userName"), qs(m_user.userName)}});
}

void ZegoWsRoomLink::slot_socketLost()
{
    if (!m_pSocket)
        return; // already handled: error and disconnected both come for one loss
    // Read before dropSocket, which nulls the pointer and schedules the socket's deletion.
    const QString reason = m_pSocket->errorString();
    dropSocket();
    failPendingBarrages();
    // With no room wanted, as after logout, a loss ends here: no report, no retry.
    if (m_strRoomId.empty())
        return;
    qDebug() << "ZegoWsRoomLink: room connection lost:" << reason << "retry in" << m_nRetryMs << "ms";
    // One report per outage; the retries behind it stay quiet.
    if (!m_bInterrupted) {
        m_bInterrupted = true;
        m_sink.linkRoomState(m_strRoomId, ZEGO_ROOM_STATE_CONNECTING, kRoomInterruptedError);
    }
    m_retryTimer.start(m_nRetryMs);
    // Example: successive delays are 250, 500, 1000, 2000, 4000 ms, then 5000 ms each time; login
    // and onLoginReply reset it to 250.
    m_nRetryMs = std::min(m_nRetryMs * 2, kMaxRetryMs);
}

void ZegoWsRoomLink::slot_retry()
{
    // Between the loss and the timeout the room may have been left, or login may already have
    // opened a new socket.
    if (!m_strRoomId.empty() && !m_pSocket)
        openSocket();
}

void ZegoWsRoomLink::slot_textMessage(const QString& text)
{
    // Text that is not a JSON object yields an empty object and an empty type, which is logged as
    // unknown once joined.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("loginReply"))
        onLoginReply(message);
    else if (!m_bJoined)
        qDebug() << "ZegoWsRoomLink: message before the login reply dropped:" << type;
    else if (type == QLatin1String("streamUpdate"))
        onStreamUpdate(message);
    else if (type == QLatin1String("sei")) {
        const QByteArray data =
            QByteArray::fromBase64(message.value(QStringLiteral("data")).toString().toLatin1());
        // SEI is passed on for any stream ID, without checking it against m_streams.
        m_sink.linkSEI(ss(message.value(QStringLiteral("stream"))),
                       std::vector<unsigned char>(data.begin(), data.end()));
    } else if (type == QLatin1String("barrage"))
        onBarrage(message);
    else if (type == QLatin1String("barrageReply"))
        onBarrageReply(message);
    else if (type == QLatin1String("kickOut"))
        onKickOut();
    else
        qDebug() << "ZegoWsRoomLink: unknown message" << type;
}

void ZegoWsRoomLink::onLoginReply(const QJsonObject& message)
{
    // A reply naming another room is ignored and leaves the socket unjoined.
    if (ss(message.value(QStringLiteral("room"))) != m_strRoomId)
        return;
    m_bJoined = true;
    // Ends the outage: the next loss reports 1002051 again, and retries start from 250 ms.
    m_bInterrupted = false;
    m_nRetryMs = kFirstRetryMs;
    m_sink.linkRoomState(m_strRoomId, ZEGO_ROOM_STATE_CONNECTED, 0);

    // After a reconnect only what changed while the socket was down is news.
    std::set<std::string> present;
    for (const QJsonValue& id : message.value(QStringLiteral("streams")).toArray())
        present.insert(ss(id));
    // Example: reported {a, b}, reply lists [b, c]: gone is [a], added is [c], and m_streams
    // becomes {b, c}; removals are reported before additions.
    std::vector<std::string> gone;
    std::vector<std::string> added;
    std::set_difference(m_streams.begin(), m_streams.end(), present.begin(), present.end(),
                        std::back_inserter(gone));
    // added follows the order the service sent, not sorted order.
    for (const QJsonValue& id : message.value(QStringLiteral("streams")).toArray()) {
        if (!m_streams.count(ss(id)))
            added.push_back(ss(id));
    }
    m_streams = present;
    if (!gone.empty())
        m_sink.linkStreamUpdate(m_strRoomId, ZEGO_UPDATE_TYPE_DELETE, gone);
    if (!added.empty())
        m_sink.linkStreamUpdate(m_strRoomId, ZEGO_UPDATE_TYPE_ADD, added);
}

void ZegoWsRoomLink::onStreamUpdate(const QJsonObject& message)
{
    // Any update value other than "add" counts as a delete.
    const bool add = message.value(QStringLiteral("update")).toString() == QLatin1String("add");
    std::vector<std::string> changed;
    for (const QJsonValue& value : message.value(QStringLiteral("streams")).toArray()) {
        const std::string id = ss(value);
        // Only IDs that change the set are reported; if nothing changes, the sink gets no report
        // at all.
        if (add ? m_streams.insert(id).second : m_streams.erase(id) > 0)
            changed.push_back(id);
    }
    if (!changed.empty())
        m_sink.linkStreamUpdate(m_strRoomId, add ? ZEGO_UPDATE_TYPE_ADD : ZEGO_UPDATE_TYPE_DELETE, changed);
}

void ZegoWsRoomLink::onBarrage(const QJsonObject& message)
{
    std::vector<ZegoBarrageMessageInfo> messages;
    for (const QJsonValue& value : message.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject item = value.toObject();
        ZegoBarrageMessageInfo info;
        info.message = ss(item.value(QStringLiteral("message")));
        info.messageID = ss(item.value(QStringLiteral("messageId")));
        // sendTime comes as a JSON number and is truncated; a missing field gives 0.
        info.sendTime = static_cast<unsigned long long>(item.value(QStringLiteral("sendTime")).toDouble());
        info.fromUser.userID = ss(item.value(QStringLiteral("userId")));
        info.fromUser.userName = ss(item.value(QStringLiteral("userName")));
        messages.push_back(info);
    }
    if (!messages.empty())
        m_sink.linkBarrage(m_strRoomId, messages);
}

void ZegoWsRoomLink::onBarrageReply(const QJsonObject& message)
{
    // A missing seq reads as 0, which no barrage carries, because numbering starts at 1.
    auto it = m_pendingBarrages.find(message.value(QStringLiteral("seq")).toInt());
    if (it == m_pendingBarrages.end())
        return;
    // Moved out and erased before the call, so the callback may send another barrage or log in
    // without touching this entry.
    ZegoIMSendBarrageMessageCallback callback = std::move(it->second);
    m_pendingBarrages.erase(it);
    callback(message.value(QStringLiteral("errorCode")).toInt(), ss(message.value(QStringLiteral("messageId"))));
}

void ZegoWsRoomLink::onKickOut()
{
    const std::string roomID = m_strRoomId;
    // Cleared before dropSocket so no retry follows; the copy still names the room in the
    // DISCONNECTED report that carries kRoomKickOutError.
    m_strRoomId.clear();
    m_retryTimer.stop();
    m_streams.clear();
    dropSocket();
    failPendingBarrages();
    m_sink.linkRoomState(roomID, ZEGO_ROOM_STATE_DISCONNECTED, kRoomKickOutError);
}

} // namespace EXPRESS
} // namespace ZEGO
