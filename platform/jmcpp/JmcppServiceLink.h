#pragma once
// The client's far side in the local classroom service: one WebSocket,
// opened by a registration or login and dropped only by the service, a
// failure or logout. The socket lives on a thread of its own, where replies
// complete the tasks; pushed messages and the loss of an open connection go
// to the client, which calls back on its dispatch thread.

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <exception>
#include <functional>
#include <map>
#include <memory>

#include "JmcppMessage.h"

class QWebSocket;

namespace Jmcpp {

class ServiceLink;

// Lives on the link's thread; every member runs there.
class LinkWorker : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QJsonObject& reply)>;
    using Failed = std::function<void(std::exception_ptr error)>;

    LinkWorker(const QUrl& url, ServiceLink& link, std::shared_ptr<Logger> logger);
    // Fails what is still waiting.
    ~LinkWorker() override;

    // Sends the request with a fresh seq, connecting first when there is no
    // socket; exactly one of done and failed runs.
    void request(QJsonObject request, const Done& done, const Failed& failed);
    // Closes the socket without reporting a loss.
    void close();

    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kReplyTimeoutMs = 10000;
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

private slots:
    void slot_connected();
    void slot_textMessage(const QString& text);
    void slot_socketLost();
    void slot_sweep();

private:
    struct Pending {
        Done done;
        Failed failed;
        qint64 deadline = 0;
    };
    void dropSocket();
    void failAll(const char* reason);
    void log(const std::string& text) const;

    QUrl m_url;
    ServiceLink& m_link;
    std::shared_ptr<Logger> m_pLogger;
    QWebSocket* m_pSocket = nullptr;
    bool m_bOpen = false;
    qint64 m_nConnectStarted = 0;
    QList<QString> m_listOutbox; // requests waiting for the connection
    std::map<int, Pending> m_pending;
    int m_nSeq = 0;
    QTimer* m_pSweepTimer = nullptr;
    QElapsedTimer m_clock;
};

class ServiceLink
{
public:
    ServiceLink(Client& client, const QUrl& url);
    ~ServiceLink();

    // The service's URL from KEZ_JM_LINK; invalid when unset or not a
    // ws:// URL on the loopback host.
    static QUrl urlFromEnvironment(Logger* logger);

    Task<void> registers(const std::string& userName, const std::string& password, const Authorization& auth,
                         const UserInfoParam& info);
    Task<std::vector<MessagePtr>> login(const std::string& userName, const std::string& password,
                                        const Authorization& auth);
    Task<void> relogin(const Authorization& auth);
    Task<UserInfo> getUserInfo(const UserId& userId);
    Task<RoomInfo> getRoomInfo(RoomId roomId);
    Task<void> enterRoom(RoomId roomId, bool enter);
    Task<FileContent> createFileContent(const std::string& filePath);
    Task<MessagePtr> sendMessage(const MessagePtr& message);
    Task<std::vector<char>> getResourceData(const std::string& mediaId);
    void logout();

    // Called on the link's thread.
    void onPush(const QJsonObject& message);
    void onLost();

    // Files above this are refused before they are sent.
    static constexpr qint64 kMaxUploadBytes = 8 * 1024 * 1024;

private:
    // What an operation needs of the session before it goes out.
    enum class Needs { Nothing, Login, Connection };
    template <class T>
    Task<T> call(Needs needs, std::function<QJsonObject()> makeRequest, std::function<T(const QJsonObject&)> convert);

    Client& m_client;
    QThread m_thread;
    LinkWorker* m_pWorker;
};

} // namespace Jmcpp
