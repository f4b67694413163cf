#pragma once
// The room link to the local classroom service over a WebSocket. The
// service plays the teacher: streams, SEI texts, barrage and kick-outs.
// Lives on the GUI thread; every report goes to the sink, which posts it.

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <map>
#include <set>
#include <string>

#include "ZegoRoomLink.h"

class QWebSocket;

namespace ZEGO {
namespace EXPRESS {

class ZegoWsRoomLink : public QObject, public ZegoRoomLink
{
    Q_OBJECT
public:
    ZegoWsRoomLink(const QUrl& url, ZegoRoomLinkSink& sink, QObject* parent = nullptr);
    ~ZegoWsRoomLink() override;

    // The service's URL from KEZ_AV_ROOM_LINK; invalid when unset or not a
    // ws:// URL on the loopback host.
    static QUrl urlFromEnvironment();

    void login(const std::string& roomID, const ZegoUser& user) override;
    void logout(const std::string& roomID) override;
    void sendBarrage(const std::string& roomID, const std::string& message,
                     ZegoIMSendBarrageMessageCallback callback) override;

    // A barrage that could not go out: no joined room, or the link dropped.
    static constexpr int kNotInRoomError = 1002001;
    static constexpr int kFirstRetryMs = 250;
    static constexpr int kMaxRetryMs = 5000;
    static constexpr int kHandshakeTimeoutMs = 5000;

private slots:
    void slot_connected();
    void slot_textMessage(const QString& text);
    void slot_socketLost();
    void slot_retry();

private:
    void openSocket();
    void dropSocket();
    void closeGracefully(const QByteArray& lastMessage);
    void send(const QJsonObject& message);
    void failPendingBarrages();
    void onLoginReply(const QJsonObject& message);
    void onStreamUpdate(const QJsonObject& message);
    void onBarrage(const QJsonObject& message);
    void onBarrageReply(const QJsonObject& message);
    void onKickOut();

    QUrl m_url;
    ZegoRoomLinkSink& m_sink;
    QWebSocket* m_pSocket = nullptr;
    QTimer m_retryTimer;
    QTimer m_handshakeTimer;
    std::string m_strRoomId; // empty: no room wanted, nothing to retry
    ZegoUser m_user;
    bool m_bJoined = false;      // the service answered this socket's login
    bool m_bInterrupted = false; // 1002051 already reported for this outage
    int m_nRetryMs = kFirstRetryMs;
    std::set<std::string> m_streams; // as last reported to the sink
    int m_nBarrageSeq = 0;
    std::map<int, ZegoIMSendBarrageMessageCallback> m_pendingBarrages;
};

} // namespace EXPRESS
} // namespace ZEGO
