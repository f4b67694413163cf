#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

#include "JmcppClient.h"

// Lets the library's messages travel in queued signals.
Q_DECLARE_METATYPE(Jmcpp::MessagePtr)

// The chat back end of a live lesson: one per live window, hiding which IM
// service carries the chat.
class IMModule : public QObject
{
    Q_OBJECT
public:
    IMModule();
    ~IMModule() override;

    // Starts logging in and joining the room(s); returns at once.
    virtual void onImLogin();
    // Display name of an IM user; answered on the calling thread.
    virtual QString onImGetUserInfo(QString userName) = 0;
    // Queued for the worker thread; dropped while not ready.
    virtual void onImSendMsg(QString text);
    // Sent three times, 1000 ms apart; dropped while not ready.
    virtual void onImSendCustomMsg(QString text);
    virtual void onImSendFile(QString filePath);
    // Sent on the calling thread; nothing while not ready.
    virtual void onJchatSendUserMsg(QString userName, QString text, bool useUserId, Jmcpp::UserId userId);
    virtual void onImGetRoomsMember();

    // Test seam: how the back ends' workers pause (default: sleep on the
    // worker). Set only while no back end exists.
    static void setPauseFunction(std::function<void(int ms)> pause);

    // Joined and may send; written by the back end, read by the chat panel and the workers.
    std::atomic_bool m_bReady{false};

protected:
    // Called on a back end's worker thread.
    static void pause(int ms);

    // The workers' queues: the first item of a guarded list, if any, and its
    // removal once it has gone out.
    template <class T>
    static bool firstOf(std::mutex& mutex, const QList<T>& list, T& item)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (list.isEmpty())
            return false;
        item = list.first();
        return true;
    }
    template <class T>
    static void dropFirst(std::mutex& mutex, QList<T>& list)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!list.isEmpty())
            list.removeFirst();
    }

signals:
    void signal_jchatOnMessageReceive(Jmcpp::MessagePtr msgPtr);
    void signal_jchatOnMessageReceiveFile(Jmcpp::MessagePtr msgPtr);
    void signal_onEasemobRecvMsg(QString strUsername, QString strMsg, QString strNickname);
    void signal_onEasemobRecvFileMsg(QString strUsername, QString fileName, QString fileSize, QString strUuid,
                                     QString strNickname);
};
