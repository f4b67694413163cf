#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "JmcppClient.h"
#include "ZegoExpressDefines.h"

class ChatListWidget;
class CustomTextEdit;
class QListWidget;
class QPushButton;

// The chat column of the live lesson window: chat rows, the input with
// emoji, and the one place where teacher commands are executed.
class LiveSpaceMessageArea : public QWidget
{
    Q_OBJECT
public:
    LiveSpaceMessageArea(int width, int height, QWidget* parent = nullptr);
    ~LiveSpaceMessageArea() override;

    struct ChatRecord
    {
        QString name;
        QString text; // with a leading teacher marker
        int kind = 0; // 1: file row
        bool isSelf = false;
    };

    QListWidget* m_pMsgListWidget = nullptr;
    QPointer<CustomTextEdit> m_pInputEdit;
    QPushButton* m_pBtnEmoji = nullptr;
    QPushButton* m_pBtnSend = nullptr;
    QPushButton* m_pBtnViewTeacher = nullptr;
    QString m_strMuteRole;
    bool m_bTeacherMuted = false;
    bool m_bChatEnabled = true; // false while muted: nothing is sent
    bool m_bOnlyTeacher = false;
    QList<ChatRecord*> m_listChatRecord;
    quint64 m_nLastSendTime = 0;
    QString sensitiveWordsText;

    QString htmlToMessage(const QString& html) const;

public slots:
    // Runs a teacher command; false when the text was a command, true for chat text.
    bool customMsgProc(QString strMsg);
    void slot_btnSendClick();
    void slot_inputTextChange();
    void slot_onClickEmojiBtn();
    void slot_viewTeacherEnable(bool b);
    void slot_onIMRecvBarrageMessage(std::string roomId, std::vector<ZEGO::EXPRESS::ZegoBarrageMessageInfo> messageList);
    void slot_onJchatRecvMessage(Jmcpp::MessagePtr msgPtr);
    void slot_onJchatRecvFile(Jmcpp::MessagePtr msgPtr);
    void slot_onEasemobRecvMsg(QString strUsername, QString strMsg, QString strNickname);
    void slot_onEasemobRecvFile(QString strUsername, QString fileName, QString fileSize, QString strUuid,
                                QString strNickname);

private:
    ChatListWidget* chatList() const;
    void setupLayout(int width, int height);
    void restoreMuteState();
    void addChatItem(const QString& name, const QString& text, int kind, bool isSelf, bool rebuilding);
    // The teacher-only filter: whether a received text is shown and kept.
    bool passesFilter(const QString& text) const;
    void addReceivedFile(const QString& name, const QString& fileName, qint64 byteCount);
    void setChatEnabled(bool enable);
    void insertEmoji(const QString& picPath);
    void startWork(const QString& strMsg);

    QStringList m_listSensitiveWords;
};
