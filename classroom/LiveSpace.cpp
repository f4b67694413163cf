/*
 * Builds and runs the live lesson window. The constructor creates the chat module and question
 * manager on the application object, then the views, the bottom bar and the chat panel, laid out
 * by mode; only mode 0 joins the AV room through initLiveRoom. Engine events reach the window as
 * signals of the application's event handler: a stream update starts the mixed stream or ends the
 * lesson, the mixed stream's first frame starts the clock, and each raw-frame signal has the frame
 * cutter fill both views. The destructor leaves the room and disables custom rendering before it
 * frees the frame buffers, dialogs, chat module and question manager.
 */
#include "LiveSpace.h"

#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CallBackEventCustom.h"
#include "CustomMsgBox.h"
#include "CustomTitleBar.h"
#include "DarkWindowChrome.h"
#include "CustomVideoRenderer.h"
#include "EmojiWidget.h"
#include "FrameBuffer.h"
#include "ImEasemob.h"
#include "ImJchat.h"
#include "LiveSpaceMessageArea.h"
#include "TestQuestionManager.h"
#include "ToastWidget.h"
#include "WebPageWidget.h"
#include "kezApp.h"

using namespace ZEGO::EXPRESS;

namespace {

// Dot style while the lesson is not live; setLiveStatus swaps it with kRedDot, so the dot and the
// status label always change together.
const QString kGreyDot = QStringLiteral(
    "background-color:#9D9D9D; border:3px solid; border-radius:5px;border-color:#9D9D9D;");
const QString kRedDot = QStringLiteral(
    "background-color:#E02020; border:3px solid; border-radius:5px;border-color:#E02020;");

// The only room-state codes slot_roomStateUpdate acts on; any other code it receives is ignored.
constexpr int kKickedOut = 1002050;
constexpr int kReconnecting = 1002051;

} // namespace

LiveSpace::LiveSpace(int mode, QWidget* parent) : QWidget(parent), m_nMode(mode)
{
    kezApp* app = kezApp::self();
    // The live window only ever exists inside the application object.
    Q_ASSUME(app);
    app->m_bLiveSpaceOpen = true;

    // An m_nImType of 1 selects ImJchat and any other value selects ImEasemob; the module is
    // logged in at once and is deleted by the destructor, which also nulls the application's
    // pointer to it.
    if (app->m_nImType == 1)
        app->m_pImModule = new ImJchat();
    else
        app->m_pImModule = new ImEasemob();
    app->m_pImModule->onImLogin();

    app->m_pTestQuestionManager = new TestQuestionManager(this);

    setWindowTitle(QStringLiteral("Kezora"));
    setWindowFlags(Qt::FramelessWindowHint);
    // Closing deletes the window later, so the teardown in the destructor runs after closeEvent,
    // and several closes can arrive before it does.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(1366, 768);
    setObjectName(QStringLiteral("LiveSpace"));
    setStyleSheet(QStringLiteral("QWidget#LiveSpace{background-color:#000000;}"));

    m_pTitleBar = new CustomTitleBar(1, 1366, 48, this);

    m_teachAreaView = new LiveFrameView(this);
    m_teachAreaView->setObjectName(QStringLiteral("m_teachAreaView"));
    m_teachAreaView->setMinimumSize(1004, 660);
    m_teachAreaView->setPixmap(QPixmap(QStringLiteral("./studentTeach.png")));

    // Created without a parent, but adding it to leftColumn reparents it to this window once the
    // layout is installed below, so it is freed with the window.
    m_pWebPageWidget = new WebPageWidget(nullptr);
    m_pWebPageWidget->setMinimumSize(1004, 660);
    m_pWebPageWidget->hide();
    // Only lesson kind 0 sets up the web view; kind 1 shows the editor button instead.
    if (app->m_nLessonKind == 0)
        m_pWebPageWidget->initWebView();

    m_pLiveStatusDot = new QLabel(this);
    m_pLiveStatusDot->setFixedSize(12, 12);
    m_pLiveStatusDot->setStyleSheet(kGreyDot);

    m_pLiveStatusLabel = new QLabel(QStringLiteral("未开始"), this);
    m_pLiveStatusLabel->setAlignment(Qt::AlignCenter);
    m_pLiveStatusLabel->setFixedSize(55, 56);
    m_pLiveStatusLabel->setStyleSheet(QStringLiteral(
        "color:#FFFFFF;font-size:18px;font-weight:400;font-family:Microsoft YaHei;background-color:transparent;"));

    m_pLiveTimeLabel = new QLabel(QStringLiteral("00:00:00"), this);
    m_pLiveTimeLabel->setFixedHeight(56);
    m_pLiveTimeLabel->setStyleSheet(
        QStringLiteral("color:#9D9D9D;font-size:18px;font-family:Microsoft YaHei;background-color:transparent;"));

    m_pRefreshBtn = new QPushButton(this);
    m_pRefreshBtn->setFixedSize(36, 36);
    m_pRefreshBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(./image/refresh.png);}"
                                                "QPushButton:hover{border-image:url(./image/refreshhover.png);}"
                                                "QPushButton:pressed{border-image:url(./image/refreshhover.png);}"));
    m_pRefreshBtn->hide();

    m_pSubmitBtn = new QPushButton(QStringLiteral("提交作业"), this);
    m_pSubmitBtn->setFixedSize(112, 36);
    m_pSubmitBtn->setStyleSheet(QStringLiteral(
        "QPushButton{color:#FFFFFF;font-size:16px;font-family:Microsoft YaHei;border:none;border-radius:16px;"
        "background-color:rgba(223,95,63,1);}"
        "QPushButton:hover{background-color:rgba(223,95,63,0.8);}"
        "QPushButton:pressed{background-color:rgba(223,95,63,0.6);}"));
    m_pSubmitBtn->hide();

    m_pEditorBtn = new QPushButton(this);
    m_pEditorBtn->setFixedSize(64, 36);
    m_pEditorBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(./image/question/python.png);}"));
    m_pEditorBtn->setVisible(app->m_nLessonKind == 1);
    // The click does nothing when the editor is not installed.
    connect(m_pEditorBtn, &QPushButton::clicked, this, [] {
        kezApp* application = kezApp::self();
        if (application->isWendleEditorInstalled())
            application->startupWendleEditor();
    });

    auto* bottomBar = new QWidget(this);
    bottomBar->setObjectName(QStringLiteral("hboxWidget"));
    bottomBar->setAttribute(Qt::WA_StyledBackground);
    bottomBar->setStyleSheet(QStringLiteral("QWidget#hboxWidget{background-color:#27292D;}"));
    bottomBar->setFixedHeight(56);
    auto* bottomRow = new QHBoxLayout(bottomBar);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    bottomRow->setSpacing(0);
    bottomRow->addSpacing(24);
    bottomRow->addWidget(m_pLiveStatusDot);
    bottomRow->addSpacing(5);
    bottomRow->addWidget(m_pLiveStatusLabel);
    bottomRow->addSpacing(15);
    bottomRow->addWidget(m_pLiveTimeLabel);
    bottomRow->addStretch();
    bottomRow->addWidget(m_pRefreshBtn);
    bottomRow->addSpacing(15);
    bottomRow->addWidget(m_pSubmitBtn);
    bottomRow->addWidget(m_pEditorBtn);
    bottomRow->addSpacing(25);

    m_cameraView = new LiveFrameView(this);
    m_cameraView->setObjectName(QStringLiteral("m_cameraView"));
    m_cameraView->setFixedSize(360, 204);
    m_cameraView->setPixmap(QPixmap(QStringLiteral("./studentView.png")));

    // Also created without a parent: mode 0 reparents it through rightColumn, and the else branch
    // reparents it by hand so it is freed with the window even while hidden.
    m_pMessageArea = new LiveSpaceMessageArea(360, 514);

    auto* leftColumn = new QVBoxLayout;
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addSpacing(1);
    leftColumn->addWidget(m_teachAreaView);
    leftColumn->addWidget(m_pWebPageWidget);
    leftColumn->addSpacing(1);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    rightColumn->addWidget(m_cameraView);
    // Mode 0 is the live layout, with the status bar under the teaching area and the chat under
    // the camera; any other mode hides both and never joins the room.
    if (m_nMode == 0) {
        leftColumn->addWidget(bottomBar);
        rightColumn->addWidget(m_pMessageArea);
    } else {
        bottomBar->hide();
        m_pMessageArea->setParent(this);
        m_pMessageArea->hide();
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(1);
    row->addLayout(leftColumn);
    row->addSpacing(1);
    row->addLayout(rightColumn);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pTitleBar);
    column->addLayout(row);

    // A failed load shows the refresh button only if the page is on screen; a successful load
    // always hides it.
    connect(m_pWebPageWidget, &WebPageWidget::signal_loadFinishStatus, this, [this](bool status) {
        if (status)
            m_pRefreshBtn->hide();
        else if (m_pWebPageWidget->isVisible())
            m_pRefreshBtn->show();
    });
    connect(m_pRefreshBtn, &QPushButton::clicked, m_pWebPageWidget, &WebPageWidget::refreshPage);
    connect(m_pSubmitBtn, &QPushButton::clicked, this, &LiveSpace::slot_submitTamble);
    // The title bar's close button does not close the window directly; it opens the confirmation
    // box.
    connect(m_pTitleBar, &CustomTitleBar::signal_btnCloseClick, this, &LiveSpace::openCloseConfirmation);
    DarkWindowChrome::connectTitleBar(this, m_pTitleBar);

    // Only mode 0 creates m_pLiveTimer and connects the engine slots, so those slots can use the
    // timer without a null check.
    if (m_nMode == 0)
        initLiveRoom();
    qDebug() << "new LiveSpace...";
}

LiveSpace::~LiveSpace()
{
    kezApp* app = kezApp::self();
    app->m_bLiveSpaceOpen = false;

    // Previews and the mixed stream are stopped and the room is left before custom rendering is
    // turned off and its handler cleared, and the frame list is cleared last of all.
    if (m_nMode == 0) {
        if (IZegoExpressEngine* engine = app->m_pEngine) {
            engine->stopPreview(ZEGO_PUBLISH_CHANNEL_MAIN);
            engine->stopPreview(ZEGO_PUBLISH_CHANNEL_AUX);
            engine->stopPlayingStream(app->m_strStreamIdMix.toStdString());
            engine->logoutRoom(app->m_strRoomId.toStdString());
        }
        if (m_pLiveTimer) {
            m_pLiveTimer->stop();
            m_pLiveTimer->deleteLater();
        }
        if (IZegoExpressEngine* engine = app->m_pEngine) {
            engine->enableCustomVideoRender(false, nullptr);
            engine->setCustomVideoRenderHandler(nullptr);
        }
        // No frame can come any more: the frames and spare buffers go now,
        // not at the next lesson or at exit.
        FrameBuffer::clearList();
    }

    // Boxes without a parent must not outlive the window they would close.
    delete m_pEndMsgBox.data();
    delete m_pCloseMsgBox.data();

    delete m_pEmojiWidget;
    m_pEmojiWidget = nullptr;

    // The module belongs to the application object; nulling the pointer keeps it from pointing at
    // freed memory once this window is gone.
    delete app->m_pImModule;
    app->m_pImModule = nullptr;

    // Deleting through data() is a no-op if the manager is already gone.
    delete app->m_pTestQuestionManager.data();

    // The views show the cut pictures in place; they let go before the cut's
    // buffers are freed with this window's members.
    m_teachAreaView->clearFrame();
    m_cameraView->clearFrame();

    qDebug() << "delete LiveSpace...";
}

void LiveSpace::initLiveRoom()
{
    kezApp* app = kezApp::self();
    IZegoExpressEngine* engine = app->m_pEngine;

    if (engine) {
        // The engine hands over raw RGB frames and draws nothing itself, so the only pictures on
        // screen are the ones the frame cutter produces.
        ZegoCustomVideoRenderConfig config;
        config.bufferType = ZEGO_VIDEO_BUFFER_TYPE_RAW_DATA;
        config.frameFormatSeries = ZEGO_VIDEO_FRAME_FORMAT_SERIES_RGB;
        config.enableEngineRender = false;
        engine->enableCustomVideoRender(true, &config);
    }

    std::shared_ptr<CustomVideoRenderer> renderer = CustomVideoRenderer::createShared(this);
    connect(renderer.get(), &CustomVideoRenderer::signal_onRemoteVideoFrameRawData, this,
            &LiveSpace::slot_onRemoteVideoFrameRawData);
    if (engine)
        engine->setCustomVideoRenderHandler(renderer);

    m_pLiveTimer = new QTimer(this);
    connect(m_pLiveTimer, &QTimer::timeout, this, &LiveSpace::slot_liveingTimeUpdate);

    CallBackEventCustom* events = app->m_pEventHandler.get();
    connect(events, &CallBackEventCustom::signal_recvVideoFirstFrame, this, &LiveSpace::slot_recvVideoFirstFrame);
    connect(events, &CallBackEventCustom::signal_roomStreamUpdate, this, &LiveSpace::slot_roomStreamUpdate);
    connect(events, &CallBackEventCustom::signal_roomStateUpdate, this, &LiveSpace::slot_roomStateUpdate);
    connect(events, &CallBackEventCustom::signal_onPlayerRecvSEI, this, &LiveSpace::slot_onPlayerRecvSEI);

    // Frames left over from an earlier room are dropped before the login can bring new ones.
    FrameBuffer::clearList();

    ZegoUser user;
    user.userID = app->m_strStudentId.toStdString();
    // An empty student name falls back to the student ID as the display name.
    user.userName = (app->m_strStudentName.isEmpty() ? app->m_strStudentId : app->m_strStudentName).toStdString();
    if (engine)
        engine->loginRoom(app->m_strRoomId.toStdString(), user);
    else
        qDebug() << "LiveSpace::initLiveRoom"
                 << "no AV engine: the room is not joined";
}

void LiveSpace::setLiveStatus(bool live)
{
    m_pLiveStatusLabel->setText(live ? QStringLiteral("直播中") : QStringLiteral("未开始"));
    m_pLiveStatusDot->setStyleSheet(live ? kRedDot : kGreyDot);
}

void LiveSpace::slot_recvVideoFirstFrame(std::string strStreamId)
{
    qDebug() << "LiveSpace::slot_recvVideoFirstFrame" << QString::fromStdString(strStreamId);
    kezApp* app = kezApp::self();
    // Only the mixed stream's first frame counts as going live; the two teacher streams only set
    // the presence flags.
    if (app->m_pLiveSpace && QString::fromStdString(strStreamId) == app->m_strStreamIdMix) {
        setLiveStatus(true);
        m_pLiveTimer->start(1000);
    }
}

void LiveSpace::slot_liveingTimeUpdate()
{
    if (!kezApp::self()->m_pLiveSpace)
        return;
    // Counts ticks of the 1-second timer: at 00:59:59 the next tick makes seconds 60, so seconds
    // go to 0 and minutes to 60, then minutes go to 0 and hours to 1, giving 01:00:00. Hours have
    // no upper bound.
    if (++m_nLiveSeconds > 59) {
        m_nLiveSeconds = 0;
        if (++m_nLiveMinutes > 59) {
            m_nLiveMinutes = 0;
            ++m_nLiveHours;
        }
    }
    m_pLiveTimeLabel->setText(QString::asprintf("%02d:%02d:%02d", m_nLiveHours, m_nLiveMinutes, m_nLiveSeconds));
}

void LiveSpace::slot_roomStreamUpdate(bool bAddOrDel, QString strStreamId)
{
    kezApp* app = kezApp::self();
    // An added stream sets its flag and a removed one clears it; updates for other stream IDs
    // change neither flag but still reach the end check below.
    if (strStreamId == app->m_strStreamId0)
        m_bStream0Present = bAddOrDel;
    else if (strStreamId == app->m_strStreamId1)
        m_bStream1Present = bAddOrDel;

    // Only the arrival of stream 0 starts playing the mixed stream; stream 1 arriving on its own
    // does not.
    if (bAddOrDel && strStreamId == app->m_strStreamId0) {
        if (app->m_pEngine)
            app->m_pEngine->startPlayingStream(app->m_strStreamIdMix.toStdString(), nullptr);
        qDebug() << "LiveSpace::slot_roomStreamUpdate"
                 << " startPlayingStream mixer stream id:" << app->m_strStreamIdMix;
    }

    // With neither teacher stream present, the state goes back to not started, the clock stops at
    // its current value, and the end box is shown.
    if (!m_bStream0Present && !m_bStream1Present) {
        setLiveStatus(false);
        m_pLiveTimer->stop();
        showEndBox();
    }
}

void LiveSpace::showEndBox()
{
    // The QPointer goes null once the box is deleted, so a deleted box is made again and a live
    // one is shown again rather than stacked.
    if (m_pEndMsgBox)
        m_pEndMsgBox->show();
    else
        m_pEndMsgBox = DarkWindowChrome::openCloseBox(this, QStringLiteral("直播已经结束，确认关闭直播间吗？"));
}

void LiveSpace::slot_roomStateUpdate(int errorCode)
{
    // The window closes before the toast is shown; the toast comes from a shared instance, not
    // from this window.
    if (errorCode == kKickedOut) {
        qDebug() << "LiveSpace::slot_roomStateUpdate"
                 << "  kick out" << errorCode;
        close();
        ToastWidget::instance()->showToast(QStringLiteral("你已经被挤出直播间"), 4);
    } else if (errorCode == kReconnecting) {
        // The flag on the application object is set and the window stays open.
        kezApp::self()->m_bNetworkDisconnected = true;
        qDebug() << "LiveSpace::slot_roomStateUpdate" << errorCode;
        qDebug() << "LiveSpace::slot_roomStateUpdate"
                 << "room connection interrupted, the kit is retrying";
        ToastWidget::instance()->showToast(QStringLiteral("网络原因导致直播房间连接临时中断，正在重试"), 4);
    }
}

void LiveSpace::slot_onPlayerRecvSEI(QString strMsg)
{
    qDebug() << "LiveSpace::slot_onPlayerRecvSEI" << strMsg.size() << strMsg;
    // SEI text from the mixed stream goes to the chat panel, which handles it as a custom message.
    if (m_pMessageArea)
        m_pMessageArea->customMsgProc(strMsg);
}

void LiveSpace::slot_submitTamble()
{
    m_pWebPageWidget->submitTambleWork();
}

// The parameters are unused; the signal is only a notice that a frame is waiting.
void LiveSpace::slot_onRemoteVideoFrameRawData(unsigned char** /*data*/, uint* /*dataLength*/,
                                               ZegoVideoFrameParam /*param*/, std::string /*streamID*/)
{
    // The frame itself comes from the hand-off list; the signal only says one is there.
    if (!m_frameCutter.takeAndCut())
        return;
    // The views paint the cut pictures in place at their next paint.
    m_teachAreaView->showFrame(m_frameCutter.teachImage());
    m_cameraView->showFrame(m_frameCutter.cameraImage());
}

void LiveSpace::showTamblePage(bool show, const QString& command)
{
    if (show) {
        // The page is made visible before it loads; on hide it is closed before it is hidden.
        setTamblePageVisible(true);
        m_pWebPageWidget->loadTamblePage(command);
    } else {
        m_pWebPageWidget->closeTamblePage();
        setTamblePageVisible(false);
    }
}

void LiveSpace::setTamblePageVisible(bool show)
{
    if (show) {
        m_teachAreaView->hide();
        m_pWebPageWidget->show();
        m_pWebPageWidget->raise();
        m_pSubmitBtn->show();
    } else {
        m_teachAreaView->show();
        m_pWebPageWidget->hide();
        // The refresh button acts only on the page, so it is hidden along with it.
        m_pRefreshBtn->hide();
        m_pSubmitBtn->hide();
    }
}

void LiveSpace::openCloseConfirmation()
{
    // Any earlier box is deleted first, so only one confirmation box exists at a time; outside
    // mode 0 the box text is empty.
    delete m_pCloseMsgBox.data();
    m_pCloseMsgBox = DarkWindowChrome::openCloseBox(this, m_nMode == 0 ? QStringLiteral("确认关闭直播间吗？") : QString());
}

void LiveSpace::closeEvent(QCloseEvent* event)
{
    // Two closes can come before the deferred delete (a kick-out and the end
    // box together); the lesson is left once.
    if (!m_bLeaveReported) {
        // The flag is set before the report, so later closes in the same window skip it.
        m_bLeaveReported = true;
        kezApp::self()->reportLessonDuration(0);
    }
    QWidget::closeEvent(event);
}
