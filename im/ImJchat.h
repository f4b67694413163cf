#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IMModule.h"
#include "JmcppMessage.h"

class ImJchatGuard;

// Lesson chat back end on the JMessage client library: registers and logs
// in, enters the lesson's room(s), sends from three worker threads, filters
// what the library delivers and saves received files.
class ImJchat : public IMModule
{
    Q_OBJECT
public:
    ImJchat();
    // Joins the three workers (each finishes its current pass) and leaves the room(s).
    ~ImJchat() override;

    void onImLogin() override;
    // Waits for the IM server on the calling thread.
    QString onImGetUserInfo(QString userName) override;
    void onImSendMsg(QString text) override;
    void onImSendCustomMsg(QString text) override;
    void onImSendFile(QString filePath) override;
    // Waits for the IM server on the calling thread.
    void onJchatSendUserMsg(QString userName, QString text, bool useUserId, Jmcpp::UserId userId) override;


signals:
    void signal_jchatOnLoginSuc(bool firstLogin);
    void signal_jchatOnDisconnected();

public slots:
    void slot_jchatOnLoginSuc(bool firstLogin);
    void slot_jchatOnDisconnected();
    void slot_jchatOnMessageReceiveFile(Jmcpp::MessagePtr msgPtr);

private:
    friend class ImJchatGuard;
    // Worker threads.
    void threadChatSendMsgProc();
    void sendFileProc();
    void recvFileProc();
    void onJchatRegisterLogin();
    void onJoinChatRoom(std::int64_t room);
    QString firstWhenReady(std::mutex& mutex, const QList<QString>& list) const;
    void sendToRooms(const QString& text, bool custom, const char* logText);
    void onJchatSendMsg(const QString& text, std::int64_t room, bool custom);
    void onJchatSendFile(const QString& path, std::int64_t room);
    void saveReceivedFile(const Jmcpp::MessagePtr& msgPtr);
    Jmcpp::Authorization makeJchatSign() const;
    std::vector<std::int64_t> targetRooms() const;
    // Channel 1 queues for the chat worker; channel 0 sends at once as a barrage message.
    void queueOrBarrage(std::mutex& mutex, QList<QString>& list, const QString& text, const char* logText);
    // A lost link: the worker's next pass logs in again, once for this loss.
    void requestRelogin();

    // Library threads: log, read the live-window flag, emit queued signals.
    void onLibraryLogined(bool first);
    void onLibraryDisconnected();
    void onLibraryMessage(const Jmcpp::MessagePtr& msgPtr);

    Jmcpp::Client* m_pJClient = nullptr;
    int m_nSendChannel = 1;
    std::atomic_int m_nLoginResult{0};
    std::atomic_bool m_bRegisterLoginPending{false};
    // The library took the login; its callback, maybe still queued for the GUI
    // thread, clears the pending flag, and the login must not be repeated meanwhile.
    std::atomic_bool m_bLoginAccepted{false};
    std::atomic_bool m_bReloginPending{false};
    std::atomic_bool m_bJoinPending{false};
    // Relogins asked for (a disconnection heard on the GUI thread, or a lost
    // link the worker finds before a join), and the last one a relogin has
    // already answered: the relogin's login callback may still wait in the GUI
    // thread's queue, and until it runs the pending flag still asks for a relogin.
    std::atomic<quint64> m_nDisconnectCount{0};
    std::atomic<quint64> m_nReloggedDisconnect{0};

    // Values of the application object, fixed while the live window is open.
    QString m_strUserName;
    QString m_strStudentId;
    QString m_strStudentName;
    QString m_strPassword;
    QString m_strAppKey;
    QString m_strMasterSecret;
    QString m_strRecvFileDir;
    QString m_strAvRoomId;
    int m_nRoomMode = 2;
    std::int64_t m_nJchatRoomId = 0;
    std::vector<std::int64_t> m_vectorChatRoomId;

    std::mutex m_mutexTextMsg;
    QList<QString> m_listTextMsg;
    std::mutex m_mutexCustomMsg;
    QList<QString> m_listCustomMsg;
    std::mutex m_mutexSendFile;
    QList<QString> m_listSendFile;
    std::mutex m_mutexRecvFile;
    QList<Jmcpp::MessagePtr> m_listRecvFile;

    std::shared_ptr<ImJchatGuard> m_pGuard;
    std::thread m_thrdChatSendMsg;
    std::atomic_bool m_bStopChatThread{false};
    std::thread m_thrdSendFile;
    std::atomic_bool m_bStopSendFileThread{false};
    std::thread m_thrdRecvFile;
    std::atomic_bool m_bStopRecvFileThread{false};
};
