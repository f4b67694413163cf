#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ClientUploadFile.h"
#include "DownloadClient.h"
#include "IMModule.h"

class WebImWidget;

// One queued chat file.
struct ImSendFileInfo
{
    QString strFilePath;
    QString strFileName;
    QString strFileSize;
};

// Lesson chat back end on the IM vendor's web SDK in a hidden page: logs in,
// joins the lesson's room(s) and sends from one worker thread; turns what the
// page reports into the chat panel's signals and saves received files.
class ImEasemob : public IMModule
{
    Q_OBJECT
public:
    ImEasemob();
    // Joins the worker (an upload in flight is aborted), leaves the room(s), logs out.
    ~ImEasemob() override;

    void onImLogin() override;
    QString onImGetUserInfo(QString userName) override;
    void onImSendMsg(QString text) override;
    void onImSendCustomMsg(QString text) override;
    void onImSendFile(QString filePath) override;
    void onJchatSendUserMsg(QString userName, QString text, bool useUserId, Jmcpp::UserId userId) override;
    void onImGetRoomsMember() override;

    // Where a received file goes: base name only, never over an existing file.
    static QString receivedFilePath(const QString& dir, const QString& stamp, const QString& fileName);

    WebImWidget* m_pWebImWidget = nullptr;
    ClientUploadFile m_uploadClient;
    DownloadClient m_downloadClient{nullptr};

public slots:
    void slot_recvJsMsg(QString strJson);

private:
    // Worker thread.
    void thrdInitChatSendMsgProc();
    void sendPendingText();
    void sendPendingCustom();
    void sendPendingFile();
    // Sends one message per target room; mode 1 pauses 200 ms after each and logs logText with the count.
    void toRooms(const std::function<void(const QString&)>& send, const char* logText);

    // Any thread.
    void sendJoinRoom(const QString& roomId);
    void sendQuitRoom(const QString& roomId);
    void sendRoomText(const QString& text, const QString& roomId);
    void sendRoomFile(const QString& fileName, const QString& fileSize, const QString& uuid, const QString& roomId);
    void sendMembersRequest(const QString& roomId);
    void sendObject(QJsonObject object);
    QJsonObject ext(const char* msgType) const;

    void downloadRecvFile(const QString& uuid, const QString& fileName);

    std::atomic_bool m_bLoginPending{false};
    std::atomic_bool m_bJoinPending{false};
    std::atomic_bool m_bRoomsMemberPending{false};
    std::atomic_bool m_bStopThread{false};

    // Values of the application object, fixed while the live window is open.
    QString m_strUserName;
    QString m_strPassword;
    QString m_strNickname;
    QString m_strRoomId;
    std::vector<QString> m_vectorRoomId;
    QString m_strToken;
    QString m_strRecvFileDir;
    int m_nRoomMode = 2;

    std::mutex m_mutexTextMsg;
    QList<QString> m_listTextMsg;
    std::mutex m_mutexCustomMsg;
    QList<QString> m_listCustomMsg;
    std::mutex m_mutexSendFile;
    QList<ImSendFileInfo> m_listSendFile;

    std::thread m_thrdChatSendMsg;
};
