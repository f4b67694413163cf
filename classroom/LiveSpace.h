#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include "LiveFrameView.h"
#include "MixedFrameCutter.h"
#include "ZegoExpressDefines.h"

class CustomMsgBox;
class CustomTitleBar;
class CustomVideoRenderer;
class EmojiWidget;
class LiveSpaceMessageArea;
class QLabel;
class QPushButton;
class QTimer;
class WebPageWidget;

// The window of a running live lesson: joins the AV room as the student,
// plays the teacher's mixed stream and cuts each raw frame into the
// teacher's picture and camera, shows the lesson state and clock, and hosts
// the chat panel and the creative-work page.
class LiveSpace : public QWidget
{
    Q_OBJECT
public:
    explicit LiveSpace(int mode = 0, QWidget* parent = nullptr);
    ~LiveSpace() override;

    void initLiveRoom();
    void setLiveStatus(bool live);
    void showTamblePage(bool show, const QString& command);
    void setTamblePageVisible(bool show);

    int m_nMode = 0;
    QString m_strLessonPackageId;
    QString m_strLessonInfoId;
    CustomTitleBar* m_pTitleBar = nullptr;
    QLabel* m_pLiveStatusLabel = nullptr;
    QLabel* m_pLiveStatusDot = nullptr;
    QLabel* m_pLiveTimeLabel = nullptr;
    QPushButton* m_pRefreshBtn = nullptr;
    QPushButton* m_pSubmitBtn = nullptr;
    QPushButton* m_pEditorBtn = nullptr;
    LiveFrameView* m_teachAreaView = nullptr;
    LiveFrameView* m_cameraView = nullptr;
    WebPageWidget* m_pWebPageWidget = nullptr;
    LiveSpaceMessageArea* m_pMessageArea = nullptr;
    EmojiWidget* m_pEmojiWidget = nullptr;
    QTimer* m_pLiveTimer = nullptr;
    int m_nLiveHours = 0;
    int m_nLiveMinutes = 0;
    int m_nLiveSeconds = 0;
    QPointer<CustomMsgBox> m_pEndMsgBox;
    QPointer<CustomMsgBox> m_pCloseMsgBox;

public slots:
    void slot_recvVideoFirstFrame(std::string strStreamId);
    void slot_liveingTimeUpdate();
    void slot_roomStreamUpdate(bool bAddOrDel, QString strStreamId);
    void slot_roomStateUpdate(int errorCode);
    void slot_onPlayerRecvSEI(QString strMsg);
    void slot_submitTamble();
    void slot_onRemoteVideoFrameRawData(unsigned char** data, uint* dataLength,
                                        ZEGO::EXPRESS::ZegoVideoFrameParam param, std::string streamID);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void openCloseConfirmation();
    void showEndBox();

    bool m_bLeaveReported = false;
    // Which teacher streams the room has; a lesson with neither has ended.
    bool m_bStream0Present = false;
    bool m_bStream1Present = false;
    MixedFrameCutter m_frameCutter;
};
